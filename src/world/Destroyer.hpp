#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/core/Component.hpp"

namespace gulpo {

// Removes spawned world objects by their tags.
class Destroyer : public platform::Behaviour<Destroyer> {
  public:
    void DestroyBackgrounds();
    void DestroyFood();
    void DestroySpecialObjects();
    void DestroyAll();

  private:
    void DestroyTagged(std::initializer_list<std::string_view> tags);
};

}  // namespace gulpo
