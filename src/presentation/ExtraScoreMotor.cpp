#include "presentation/ExtraScoreMotor.hpp"

#include "platform/core/Scene.hpp"
#include "platform/ui/UIText.hpp"
#include "presentation/EaseTowards.hpp"

namespace gulpo {

void ExtraScoreMotor::Start() {
    scene().Destroy(gameObject(), 1.5f);
    // All sink alike, so the rows they were placed in stay apart (the draws stay as they were).
    scene().random().Range(20, 79);
    scene().random().Range(1.0f, 8.0f);
    platform::Vec3 p = transform().position();
    targetPosition = {p.x, p.y - kSink, p.z};
    moveSpeed = kSinkSpeed;
}

void ExtraScoreMotor::Update() {
    auto* text = &gameObject().Require<platform::UIText>();
    if (text->fontSize > 0) {
        text->fontSize -= fontDescreaseSpeed;
        if (text->fontSize < 0) text->fontSize = 0;
    }
    transform().SetPosition(
        EaseTowards(transform().position(), targetPosition, moveSpeed * scene().deltaTime()));
}

}  // namespace gulpo
