#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"

namespace gulpo {

// Marks the shop card of the look the player wears now: his skin, or the special skin while it
// is on.
class ShopWornMarks : public platform::Behaviour<ShopWornMarks> {
  public:
    struct Mark {
        platform::Ref<platform::GameObject> marker;
        std::string look;  // the sprite name of the card's skin
    };
    std::vector<Mark> Marks;
    platform::Ref<platform::GameObject> DezoriMark;

    void Update() override;
};

}  // namespace gulpo
