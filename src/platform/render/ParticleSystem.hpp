#pragma once

#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Random.hpp"
#include "platform/render/Sprite.hpp"

namespace platform {

// A particle effect: bursts and/or a continuous stream of small tinted sprites, simulated in world
// space (or in the object's space when local), drawn by the renderer through ParticleRenderer.
// Emission starts at the object's world position, in the direction turned by the object's world
// rotation. World-space particles stay where they were emitted when the object moves on; local ones
// keep their offset from the object (they follow its position, not its rotation or scale). Sizes
// are world units, whatever the object's scale. Time is the scene's scaled frame time: a paused
// game freezes the effect. Once maxParticles live, new particles are refused (the live ones finish
// their lives), so a full effect never loses its oldest, most spread-out particles.
class ParticleSystem : public Behaviour<ParticleSystem> {
  public:
    struct Particle {
        Vec2 position, velocity;  // position is an offset from origin() (see there)
        float age, lifetime, size, rotation, spin;
        Color color;
    };

    SpriteRef sprite;             // none: a plain square of the particle's colour
    int burst = 20;               // particles emitted at once by Play()
    float ratePerSecond = 0;      // particles per second, emitted continuously while playing
    float duration = 0.5f;        // seconds of emission after Play (0 or less with a rate: until Stop)
    float lifetime = 0.8f;        // seconds
    float lifetimeJitter = 0.3f;  // seconds, ± around lifetime
    float speed = 3;              // world units / s at emission
    float speedJitter = 1.5f;     // world units / s, ± around speed
    float direction = 90;         // degrees, 0 = right, turned by the object's rotation
    float spread = 360;           // degrees, the whole fan: up to half of it either side of the direction
    float gravity = 0;            // world units / s², down
    float startSize = 0.25f;      // world units, at birth
    float endSize = 0.05f;        // world units, at the end of its life
    float spin = 0;               // degrees / s
    Color startColor = Color::White();  // RGBA 0–1 at birth, blended to endColor over its life
    Color endColor{1, 1, 1, 0};
    int sortingOrder = 60;  // drawing order among sprites: higher is drawn over lower
    bool localSpace = false;
    int maxParticles = 500;  // live particles at most

    // Emits the burst and (re)starts the continuous emission; live particles go on. Each Play takes
    // one draw from the scene's generator to seed the effect's own, so an effect's particle count
    // does not shift the game's other random draws, and the same seed gives the same particles.
    void Play();
    void Stop();   // stops emitting; live particles finish
    void Clear();  // removes the live particles; emission goes on if it was running
    bool isPlaying() const;
    bool isEmitting() const;
    // Oldest first.
    const std::vector<Particle>& particles() const;
    // Where particle positions are measured from: the object's world position when local, else the
    // world origin.
    Vec2 origin() const;

    void Update() override;

  private:
    Vec2 Emitter() const;
    void Spawn(Vec2 at, float rotation, float age);

    std::vector<Particle> particles_;
    Random random_;
    Vec2 lastEmitter_{};
    float emitTime_ = 0;
    float emitCarry_ = 0;  // the fraction of a particle owed to the next frame
    bool emitting_ = false;
};

}  // namespace platform
