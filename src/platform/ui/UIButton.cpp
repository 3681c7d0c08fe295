#include "platform/ui/UIButton.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Scene.hpp"

namespace platform {

bool UIButton::Click() {
    if (!interactable || !enabled || IsRemoved() || !gameObject().ActiveInHierarchy()) return false;
    // Handlers may add or remove handlers; run the ones present at the click.
    auto handlers = onClick;
    for (auto& h : handlers)
        if (h) Scene::Guard("click", h);
    return true;
}

}  // namespace platform
