#include "platform/UIButton.hpp"

#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"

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
