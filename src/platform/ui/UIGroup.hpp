#pragma once

#include "platform/core/Component.hpp"

namespace platform {

// Fades a UI element together with everything under it: its alpha multiplies the alpha of the
// object's images, texts and checkboxes and of all its children.
class UIGroup : public Behaviour<UIGroup> {
  public:
    float alpha = 1;
};

}  // namespace platform
