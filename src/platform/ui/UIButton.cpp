#include "platform/ui/UIButton.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Scene.hpp"

namespace platform {

bool UIButton::Click() {
    if (!enabled || IsRemoved() || !gameObject().ActiveInHierarchy()) return false;
    // Handlers may add or remove handlers; run the ones present at the click.
    auto handlers = interactable ? onClick : onRefused;
    if (handlers.empty()) return false;
    for (auto& h : handlers)
        if (h) Scene::Guard("click", h);
    return true;
}

}  // namespace platform
