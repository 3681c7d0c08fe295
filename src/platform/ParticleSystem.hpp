#pragma once

#include <vector>

#include "platform/Component.hpp"
#include "platform/Math.hpp"
#include "platform/Sprite.hpp"

namespace platform {

// A particle effect: bursts and/or a continuous stream of small tinted sprites, simulated in world
// space (or in the object's space when local), drawn by the renderer.
class ParticleSystem : public Behaviour<ParticleSystem> {
public:
    struct Particle {
        Vec2 position, velocity;
        float age, lifetime, size, rotation, spin;
        Color color;
    };

    SpriteRef sprite;
    int burst = 20;            // particles emitted at once by Play()
    float ratePerSecond = 0;   // continuous emission while playing
    float duration = 0.5f;     // seconds of emission after Play (0 or less with a rate: until Stop)
    float lifetime = 0.8f;
    float lifetimeJitter = 0.3f;
    float speed = 3;
    float speedJitter = 1.5f;
    float direction = 90;      // degrees, 0 = right
    float spread = 360;        // degrees around the direction
    float gravity = 0;         // world units / s², down
    float startSize = 0.25f;
    float endSize = 0.05f;
    float spin = 0;            // degrees / s
    Color startColor = Color::White();
    Color endColor{1, 1, 1, 0};
    int sortingOrder = 60;
    bool localSpace = false;
    int maxParticles = 500;

    void Play();
    void Stop();  // stops emitting; live particles finish
    void Clear();
    bool isPlaying() const;
    bool isEmitting() const;
    const std::vector<Particle>& particles() const;

    void Update() override;
};

}  // namespace platform
