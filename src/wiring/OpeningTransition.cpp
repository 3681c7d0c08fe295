#include "wiring/OpeningTransition.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Scene.hpp"
#include "platform/input/Input.hpp"
#include "presentation/GulpoTransition.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"

namespace gulpo {

void OpeningTransition::Start() {
    Reference::Instance->UIManager->EnableUI("none");
    gameObject().Require<GulpoTransition>().Begin();
}

void OpeningTransition::Update() {
    auto* transition = gameObject().GetComponent<GulpoTransition>();
    if (!transition) return;
    // The screens are hidden while it builds, so the press reaches no control: it only skips.
    bool pressed = platform::Input::Of(scene()).IsTouching();
    if (pressed && !wasPressed_) transition->Skip();
    wasPressed_ = pressed;
    // Once the scatter has begun there is nothing left to skip.
    if (transition->phase() == GulpoTransition::Phase::Scattering || transition->phase() == GulpoTransition::Phase::Done)
        enabled = false;
}

}  // namespace gulpo
