/*
 * Moves an item in one of three patterns, drawn once in Start. Update drives the glide (1) and the
 * pulse (3) frame by frame, while the hop (2) runs as a sequence that restarts itself.
 */
#include "world/EnemyMovement.hpp"

#include "platform/core/Scene.hpp"

namespace gulpo {

void EnemyMovement::Start() {
    platform::Random& rng = scene().random();
    // Drawn even when a type is forced, so forcing one still uses up this draw.
    type = rng.Range(1, 3);
    if (forcedType) type = forcedType;
    if (type == 1) {
        type1Speed = float(rng.Range(1, 9));
    } else if (type == 2) {
        float speed = float(rng.Range(1, 2));
        float time = rng.Range(0.5f, 1.0f);
        StartSequence(Type2(speed, time));
    } else if (type == 3) {
        type3Speed = 0.01f;
        type3MinScaleValue = 0.1f;
        type3MaxScaleValue = 0.7f;
    }
}

void EnemyMovement::Update() {
    if (type == 1) {
        platform::Vec2 dir = transform().up() * (type1GoUp ? 1.0f : -1.0f);
        transform().Translate(dir * (type1Speed * scene().deltaTime()));
        float y = transform().position().y;
        // The direction is set, not flipped, so several frames past a bound cannot turn the item
        // back and forth.
        if (y >= 3.5f)
            type1GoUp = false;
        else if (y <= -3.5f)
            type1GoUp = true;
    } else if (type == 3) {
        float s = transform().localScale().x;
        float target;
        // Turns at 0.5 and 0.3, short of the targets 0.7 and 0.1, because closing 1% of the gap
        // per frame never quite arrives. Growing from 0.4 gives 0.4 + 0.3 * 0.01 = 0.403.
        if (s >= type3MaxScaleValue - 0.2f) {
            type3Grow = false;
            target = type3MinScaleValue;
        } else if (s <= type3MinScaleValue + 0.2f) {
            type3Grow = true;
            target = type3MaxScaleValue;
        } else {
            target = type3Grow ? type3MaxScaleValue : type3MinScaleValue;
        }
        type3TargerScale = {target, target, 1};
        platform::Vec3 c = transform().localScale();
        float k = platform::Clamp01(type3Speed);
        transform().SetLocalScale(c + (type3TargerScale - c) * k);
    }
}

platform::Sequence EnemyMovement::Type2(float speed, float time) {
    platform::Vec2 dir = transform().up() * (type2GoUp ? 1.0f : -1.0f);
    transform().Translate(dir * speed);
    float y = transform().position().y;
    if (y >= 3.5f)
        type2GoUp = false;
    else if (y <= -3.5f)
        type2GoUp = true;
    co_await platform::WaitSeconds{time};
    StartSequence(Type2(speed, time));
}

}  // namespace gulpo
