/*
 * Drives a particle effect through whole scene frames and checks its emission, motion, fading,
 * cap, pausing, seeding and the quads made for drawing. A test sets the effect's plain fields,
 * calls Play, advances frames of 1/60 s and reads particles(). Tests that reuse one effect for
 * several cases call Clear before each Play, so that particles of the previous case are not
 * counted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/Scene.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "platform/render/internal/ParticleRenderer.hpp"

namespace {

using platform::Color;
using platform::GameObject;
using platform::ParticleRenderer;
using platform::ParticleSystem;
using platform::Scene;
using platform::Vec2;

constexpr float kEps = 1e-4f;

// An effect at (2, 3) with every random spread switched off, so motion is exact.
class ParticleSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        obj.transform().SetPosition({2, 3, 0});
        fx.lifetimeJitter = 0;
        fx.speedJitter = 0;
        fx.spread = 0;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame();
    }
    // Stored positions are relative to origin(). The same sum serves both modes: in local space it
    // follows the object, in world space it stays at the place of emission.
    Vec2 World(const ParticleSystem::Particle& p) const { return fx.origin() + p.position; }

    // Members are initialised in this order: the object needs the scene and the effect needs the
    // object, so the three must not be reordered.
    Scene scene;
    GameObject& obj = scene.CreateObject("Fx");
    ParticleSystem& fx = obj.AddComponent<ParticleSystem>();
};

TEST_F(ParticleSystemTest, BurstComesAtOnceAndEndsWithTheLongestLife) {
    fx.burst = 30;
    fx.lifetime = 0.5f;
    // Lives now fall between 0.4 and 0.6 s. The two checks below bracket that range, at 23 and at
    // 37 frames in all.
    fx.lifetimeJitter = 0.1f;
    fx.spread = 360;
    fx.Play();
    // Play itself spawns the burst: the count is right before a frame has run. Emission is then
    // already over, while isPlaying stays true until the last particle dies.
    EXPECT_EQ(fx.particles().size(), 30u);
    EXPECT_FALSE(fx.isEmitting());
    EXPECT_TRUE(fx.isPlaying());
    Frames(23);  // 0.383 s: younger than the shortest life
    EXPECT_EQ(fx.particles().size(), 30u);
    Frames(14);  // 0.617 s: older than the longest
    EXPECT_TRUE(fx.particles().empty());
    EXPECT_FALSE(fx.isPlaying());
}

TEST_F(ParticleSystemTest, ContinuousEmissionKeepsItsRateForItsDuration) {
    // want is the rate times the time spent emitting, where a duration of 0 means no end. 250/s
    // over 120 frames (2 s) gives 500; 100/s cut off after 0.5 s gives 50, though 60 frames run.
    struct Case {
        float rate, duration;
        int frames;
        int want;
        bool emittingAfter;
    };
    const Case cases[] = {
        {10, 0, 60, 10, true},    {60, 0, 60, 60, true},      {37.5f, 0, 60, 37, true},
        {250, 0, 120, 500, true}, {100, 0.5f, 60, 50, false}, {20, 0.25f, 60, 5, false},
    };
    fx.burst = 0;
    // No particle may die during a case, so the live count equals the number emitted. The cap of
    // 10000 is likewise far above the largest count, 500.
    fx.lifetime = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << "/s for " << c.duration << " s");
        fx.Clear();
        fx.ratePerSecond = c.rate;
        fx.duration = c.duration;
        fx.maxParticles = 10000;
        fx.Play();
        Frames(c.frames);
        // One particle of tolerance covers fractions such as 37.5 and the rounding of summed frame
        // times.
        EXPECT_NEAR(double(fx.particles().size()), c.want, 1.0);
        EXPECT_EQ(fx.isEmitting(), c.emittingAfter);
        fx.Stop();
        Frames(10);
        EXPECT_NEAR(double(fx.particles().size()), c.want, 1.0) << "nothing after Stop";
        EXPECT_TRUE(fx.isPlaying()) << "the live particles go on";
    }
}

TEST_F(ParticleSystemTest, ParticlesMoveTurnGrowAndFadeOverTheirLife) {
    struct Case {
        const char* what;
        float objectRotation, direction, gravity;
        Vec2 want;  // after 0.5 s, from the emitter
    };
    // Speed 2 for 0.5 s; gravity by 30 frame steps of 1/60 s (semi-implicit Euler).
    const float fall = 4 * 0.5f * 0.5f * (31.0f / 30.0f) / 2;
    // Euler steps move a little farther than the exact 4 * 0.25 / 2 = 0.5: velocity is updated
    // before position, so the steps add up to 1 + 2 + ... + 30 = 465 units of g * dt² instead of
    // 450. That is the factor 31/30, and fall is about 0.517.
    const Case cases[] = {
        {"to the right", 0, 0, 0, {1, 0}},
        {"up, by the direction", 0, 90, 0, {0, 1}},
        {"up, by the object's rotation", 90, 0, 0, {0, 1}},
        {"falling", 0, 0, 4, {1, -fall}},
    };
    fx.burst = 1;
    // After 30 frames the particle is at exactly half its life, so size, red, blue and alpha all
    // stand at 0.5 and a spin of 90 degrees a second has reached 45.
    fx.lifetime = 1;
    fx.speed = 2;
    fx.startSize = 1;
    fx.endSize = 0;
    fx.spin = 90;
    fx.startColor = {1, 0, 0, 1};
    fx.endColor = {0, 0, 1, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fx.Clear();
        fx.direction = c.direction;
        fx.gravity = c.gravity;
        obj.transform().SetRotation(c.objectRotation);
        fx.Play();
        Frames(30);
        ASSERT_EQ(fx.particles().size(), 1u);
        const auto& p = fx.particles()[0];
        Vec2 at = World(p);
        EXPECT_NEAR(at.x, 2 + c.want.x, kEps);
        EXPECT_NEAR(at.y, 3 + c.want.y, kEps);
        EXPECT_NEAR(p.size, 0.5f, kEps);
        EXPECT_NEAR(p.rotation, 45, kEps);
        EXPECT_NEAR(p.color.r, 0.5f, kEps);
        EXPECT_NEAR(p.color.b, 0.5f, kEps);
        EXPECT_NEAR(p.color.a, 0.5f, kEps);
    }
}

TEST_F(ParticleSystemTest, WorldParticlesStayBehindAMovingObjectLocalOnesFollowIt) {
    fx.burst = 5;
    // Without speed of their own, particles can change place only through the object's movement.
    fx.speed = 0;
    fx.lifetime = 10;
    for (bool local : {false, true}) {
        SCOPED_TRACE(local ? "local" : "world");
        fx.Clear();
        fx.localSpace = local;
        // The previous case left the object at (10, -4); it has to be back at the start before
        // Play emits.
        obj.transform().SetPosition({2, 3, 0});
        fx.Play();
        Frames(2);
        obj.transform().SetPosition({10, -4, 0});
        Frames(2);
        for (const auto& p : fx.particles()) {
            Vec2 at = World(p);
            EXPECT_EQ(at, (local ? Vec2{10, -4} : Vec2{2, 3}));
        }
    }
}

TEST_F(ParticleSystemTest, AStreamFromAMovingObjectIsSpreadOverTheFrame) {
    fx.burst = 0;
    fx.ratePerSecond = 600;  // 10 a frame
    fx.duration = 0;
    fx.speed = 0;
    fx.lifetime = 10;
    fx.Play();
    for (int i = 1; i <= 10; ++i) {
        obj.transform().SetPosition({2 + float(i), 3, 0});  // 1 unit a frame
        scene.Frame();
    }
    std::vector<float> xs;
    for (const auto& p : fx.particles()) xs.push_back(World(p).x);
    // 10 frames of 10 particles make 100; one may be missing through rounding.
    ASSERT_GE(xs.size(), 99u);
    std::sort(xs.begin(), xs.end());
    // Evenly spread, neighbours lie 1 / 10 = 0.1 units apart. If a frame's ten were all emitted at
    // the object's latest position, gaps of a whole unit would appear.
    for (size_t i = 1; i < xs.size(); ++i) EXPECT_LT(xs[i] - xs[i - 1], 0.15f) << "a gap at " << xs[i - 1];
}

TEST_F(ParticleSystemTest, CapRefusesNewParticlesWithoutReallocating) {
    fx.maxParticles = 50;
    fx.burst = 80;
    fx.ratePerSecond = 1000;
    fx.duration = 0;
    fx.lifetime = 0.5f;
    fx.lifetimeJitter = 0.2f;
    fx.Play();
    EXPECT_EQ(fx.particles().size(), 50u);
    // Kept to compare after each later frame: a changed address would mean that the storage was
    // reallocated.
    const auto* storage = fx.particles().data();
    scene.Frame();
    // An age of one frame on every particle shows that the stream, about 17 new ones a frame,
    // replaced none of the burst.
    for (const auto& p : fx.particles()) EXPECT_NEAR(p.age, 1.0f / 60, kEps) << "the burst is kept";
    size_t seen = 0;
    // 120 frames are 2 s, several times the longest life of 0.7 s, so slots are freed and refilled
    // again and again.
    for (int i = 0; i < 120; ++i) {
        scene.Frame();
        seen = std::max(seen, fx.particles().size());
        EXPECT_EQ(fx.particles().data(), storage);
    }
    EXPECT_EQ(seen, 50u);
    EXPECT_GT(fx.particles().size(), 40u) << "dead particles make room for new ones";
}

TEST_F(ParticleSystemTest, PausedTimeFreezesTheEffect) {
    fx.burst = 10;
    fx.ratePerSecond = 60;
    fx.duration = 0;
    fx.Play();
    Frames(3);
    // A copy, not a reference: it has to hold the old positions while the effect goes through more
    // frames.
    auto before = fx.particles();
    scene.timeScale = 0;
    // At normal speed these 30 frames would add about 30 particles at 60/s; with time stopped,
    // neither the count nor a position may change.
    Frames(30);
    ASSERT_EQ(fx.particles().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(fx.particles()[i].position, before[i].position);
}

// Runs without the fixture, which switches the random spreads off and would leave the seed little
// to change.
TEST(ParticleSystemSeedTest, SameSeedSameParticlesOtherSeedOthers) {
    auto run = [](uint64_t seed) {
        Scene scene;
        // Seeded before Play, so that the effect's first random draw already comes from the given
        // seed.
        scene.random().Seed(seed);
        auto& fx = scene.CreateObject("Fx").AddComponent<ParticleSystem>();
        fx.ratePerSecond = 30;
        fx.gravity = 2;
        fx.Play();
        for (int i = 0; i < 20; ++i) scene.Frame();
        std::vector<Vec2> out;
        for (const auto& p : fx.particles()) out.push_back(p.position);
        return out;
    };
    auto a = run(5);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, run(5));
    EXPECT_NE(a, run(6));
}

TEST_F(ParticleSystemTest, RendererGetsOneQuadPerVisibleParticle) {
    // 10 pixels per unit, eye at the origin drawn at pixel (100, 50) of a 200 × 100 view.
    const ParticleRenderer::View view{{0, 0}, 10, {100, 50}, 0, 0, 200, 100};
    fx.burst = 0;
    fx.startSize = 2;
    fx.endSize = 2;
    fx.startColor = fx.endColor = {1, 0.5f, 0, 1};
    // Leaves exactly one motionless particle at the given point. Play has spawned it by the time
    // this returns, so Collect needs no frame in between.
    auto add = [&](Vec2 at) {
        fx.Clear();
        obj.transform().SetPosition({at.x, at.y, 0});
        fx.burst = 1;
        fx.speed = 0;
        fx.Play();
    };
    struct Case {
        const char* what;
        Vec2 at;
        bool visible;
    };
    // The view covers x from -10 to 10 and y from -5 to 5, and a particle of size 2 reaches 1 unit
    // each way. At x = 10 it spans 9 to 11 and still shows; at 11.5 it starts at 10.5, and at y =
    // -6.5 it ends at -5.5, both outside.
    const Case cases[] = {
        {"centre", {0, 0}, true},
        {"half out on the right", {10, 0}, true},
        {"out on the right", {11.5f, 0}, false},
        {"out below", {0, -6.5f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        add(c.at);
        std::vector<ParticleRenderer::Quad> quads;
        ParticleRenderer::Collect(fx, view, [&](const ParticleRenderer::Quad& q) { quads.push_back(q); });
        ASSERT_EQ(quads.size(), c.visible ? 1u : 0u);
        if (!c.visible) continue;
        // dst is the top left corner: the centre in pixels less half of the 20-pixel size. Pixel
        // rows count downwards, hence the minus before y. A particle at (10, 0) gives (190, 40).
        EXPECT_NEAR(quads[0].dst.x, 100 + c.at.x * 10 - 10, kEps);
        EXPECT_NEAR(quads[0].dst.y, 50 - c.at.y * 10 - 10, kEps);
        EXPECT_NEAR(quads[0].dst.w, 20, kEps);
        // 0.5 * 255 = 127.5, rounded up.
        EXPECT_EQ(quads[0].tint.g, 128);
    }
    // A wide sprite keeps its shape; the particle's size is its longer side.
    fx.sprite = std::make_shared<const platform::Sprite>(platform::Sprite{"Spark", {4, 1}, ""});
    EXPECT_EQ(ParticleRenderer::Shape(fx), (Vec2{1, 0.25f}));
}

}  // namespace
