#pragma once

#include <string>

#include "platform/Component.hpp"
#include "platform/GameObject.hpp"
#include "platform/Ref.hpp"

namespace gulpo {

// The gameplay event handlers and their per-frame checks.
class Event : public platform::Behaviour<Event> {
  public:
    void Start() override;

    void ChangeTheBackground();

  private:
    platform::Ref<platform::GameObject> Player;
};

}  // namespace gulpo
