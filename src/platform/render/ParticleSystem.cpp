/*
 * Simulates particles in one vector: Play reseeds the generator, resets the emission counters and
 * spawns the burst, then each Update ages the particles, drops the dead and emits what the rate
 * owes. Emission interpolates from the emitter's last position to its current one, so both methods
 * refresh lastEmitter_.
 */
#include "platform/render/ParticleSystem.hpp"

#include <algorithm>
#include <climits>

#include "platform/core/GameObject.hpp"
#include "platform/core/Scene.hpp"

namespace platform {
namespace {

float Lerp(float a, float b, float u) {
    return a + (b - a) * u;
}

// A zero amount draws no random number, so switching one jitter on or off shifts the values the
// others get.
float Jitter(Random& random, float amount) {
    return amount != 0 ? random.Range(-amount, amount) : 0.0f;
}

// Ages a particle by dt: motion, spin, and size and colour by the share of its life lived.
void Advance(ParticleSystem::Particle& p, float dt, const ParticleSystem& s) {
    p.age += dt;
    p.velocity.y -= s.gravity * dt;
    p.position = p.position + p.velocity * dt;
    p.rotation += p.spin * dt;
    // Spawn keeps lifetime at 1e-3 or more, so this does not divide by zero.
    float u = std::min(1.0f, p.age / p.lifetime);
    p.size = Lerp(s.startSize, s.endSize, u);
    p.color = {Lerp(s.startColor.r, s.endColor.r, u), Lerp(s.startColor.g, s.endColor.g, u),
               Lerp(s.startColor.b, s.endColor.b, u), Lerp(s.startColor.a, s.endColor.a, u)};
}

}  // namespace

void ParticleSystem::Play() {
    random_.Seed(uint64_t(scene().random().Range(0, INT_MAX)));
    particles_.reserve(size_t(std::max(0, maxParticles)));
    emitTime_ = 0;
    emitCarry_ = 0;
    emitting_ = ratePerSecond > 0;
    lastEmitter_ = Emitter();
    float rotation = transform().rotation();
    for (int i = 0; i < burst; ++i) Spawn(lastEmitter_, rotation, 0);
}

void ParticleSystem::Stop() {
    emitting_ = false;
}

void ParticleSystem::Clear() {
    particles_.clear();
}

bool ParticleSystem::isPlaying() const {
    return emitting_ || !particles_.empty();
}

bool ParticleSystem::isEmitting() const {
    return emitting_;
}

const std::vector<ParticleSystem::Particle>& ParticleSystem::particles() const {
    return particles_;
}

Vec2 ParticleSystem::origin() const {
    if (!localSpace) return {0, 0};
    Vec3 p = transform().position();
    return {p.x, p.y};
}

// The counterpart of origin(): one of the two is zero in either mode, and their sum is the
// object's world position.
Vec2 ParticleSystem::Emitter() const {
    if (localSpace) return {0, 0};
    Vec3 p = transform().position();
    return {p.x, p.y};
}

void ParticleSystem::Spawn(Vec2 at, float rotation, float age) {
    if (int(particles_.size()) >= maxParticles) return;
    Particle p{};
    p.lifetime = std::max(1e-3f, lifetime + Jitter(random_, lifetimeJitter));
    float v = std::max(0.0f, speed + Jitter(random_, speedJitter));
    float angle = direction + rotation + Jitter(random_, spread * 0.5f);
    // In a long frame a particle can outlive its lifetime before the frame ends; it is then never
    // stored, though its random draws are spent.
    if (age >= p.lifetime) return;
    p.position = at;
    p.velocity = Rotate({v, 0}, angle);
    p.spin = spin;
    // Needed even at age 0, as it sets the starting size and colour.
    Advance(p, age, *this);
    particles_.push_back(p);
}

void ParticleSystem::Update() {
    float dt = scene().deltaTime();
    if (dt <= 0) return;
    // One pass ages the particles and packs the living ones, keeping their order.
    size_t alive = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        Advance(p, dt, *this);
        if (p.age < p.lifetime) particles_[alive++] = p;
    }
    particles_.resize(alive);

    Vec2 now = Emitter();
    // Emission follows the ageing pass because Spawn already ages new particles by their share of
    // this frame.
    if (emitting_) {
        // With 0.02 s of the duration left, a 0.05 s frame emits for 0.02 s only.
        float window = duration > 0 ? std::min(dt, duration - emitTime_) : dt;
        emitTime_ += dt;
        if (window > 0) {
            float owed = emitCarry_ + ratePerSecond * window;
            int count = int(owed);
            float rotation = transform().rotation();
            // Spread the frame's particles over the frame: each starts where the emitter was when
            // it was due and has already lived the rest of the frame, so a moving stream has no gaps.
            for (int k = 0; k < count; ++k) {
                // At 50 per second with a carry of 0.25, a 0.05 s window owes 2.75: two particles,
                // due at 0.015 and 0.035 s, and 0.75 carried on.
                float due = (float(k + 1) - emitCarry_) / ratePerSecond;
                float u = std::clamp(due / dt, 0.0f, 1.0f);
                Spawn(lastEmitter_ + (now - lastEmitter_) * u, rotation, std::max(0.0f, dt - due));
            }
            emitCarry_ = owed - float(count);
        }
        if (duration > 0 && emitTime_ >= duration) emitting_ = false;
    }
    lastEmitter_ = now;
}

}  // namespace platform
