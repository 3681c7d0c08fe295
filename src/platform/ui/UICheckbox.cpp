/*
 * Flips a checkbox, then runs a copy of its handlers, so they see the new state and may edit the
 * list.
 */
#include "platform/ui/UICheckbox.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Scene.hpp"

namespace platform {

bool UICheckbox::Click() {
    if (!interactable || !enabled || IsRemoved() || !gameObject().ActiveInHierarchy()) return false;
    isOn = !isOn;
    auto handlers = onValueChanged;
    for (auto& h : handlers)
        if (h) Scene::Guard("checkbox", h);
    return true;
}

}  // namespace platform
