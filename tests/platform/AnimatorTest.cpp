/*
 * Checks how an Animator lays a clip over an object and what it leaves behind. The values the
 * object has without the clip are its base: scale multiplies it, offset adds to it, a colour track
 * replaces the tint and alpha multiplies the result. Tests build a clip, add it as a state, play
 * it and step the scene by hand at 60 frames a second, so 15 frames are 0.25 s. Later tests turn
 * to what happens to the base when states restart, switch, stop or end, and when game code writes
 * to the object in between.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/animation/Animator.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/UIImage.hpp"
#include "platform/ui/UIText.hpp"

namespace {

using platform::AnimationClip;
using platform::Animator;
using platform::Color;
using platform::GameObject;
using platform::Log;
using platform::Scene;
using platform::SpriteRenderer;
using platform::Vec3;

// Tolerance for poses that are computed. Where a base has to come back untouched, the tests
// compare with EXPECT_EQ instead.
constexpr float kEps = 1e-4f;

// Runs a callback in its Update, as game code that touches the animated object would.
class GameCode : public platform::Behaviour<GameCode> {
  public:
    std::function<void()> onUpdate;
    void Update() override {
        // Calling an empty std::function throws, so a component without a callback does nothing.
        if (onUpdate) onUpdate();
    }
};

// Gives a clip with no tracks and default flags. The tests count on those defaults: it runs once,
// starts over when played again, follows scaled time and restores the base at its end.
std::shared_ptr<AnimationClip> Clip(std::string name, float length) {
    auto c = std::make_shared<AnimationClip>();
    c->name = std::move(name);
    c->length = length;
    return c;
}

void ExpectVec(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, kEps);
    EXPECT_NEAR(got.y, want.y, kEps);
    EXPECT_NEAR(got.z, want.z, kEps);
}

void ExpectColor(Color got, Color want) {
    EXPECT_NEAR(got.r, want.r, kEps);
    EXPECT_NEAR(got.g, want.g, kEps);
    EXPECT_NEAR(got.b, want.b, kEps);
    EXPECT_NEAR(got.a, want.a, kEps);
}

// A sprite object away from every default value, so "back to base" cannot pass by accident.
class AnimatorTest : public ::testing::Test {
  protected:
    static constexpr Vec3 kScale{2, 3, 1};
    static constexpr Vec3 kPosition{1, -1, 0.5f};
    static constexpr Color kTint{0.2f, 0.4f, 0.6f, 0.8f};

    void SetUp() override {
        Log::SetEcho(false);
        // The log is static and outlives a test. Without the clearing, errors of an earlier test
        // would end up in the list that the unknown-state test compares as a whole.
        Log::Clear();
        obj.transform().SetLocalScale(kScale);
        obj.transform().SetLocalPosition(kPosition);
        sprite.color = kTint;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame();
    }

    // Has to be declared first: the references below are initialised in order, each from what
    // stands above it. SetUp then writes the base values before any state is played.
    Scene scene;
    GameObject& obj = scene.CreateObject("Hero");
    SpriteRenderer& sprite = obj.AddComponent<SpriteRenderer>();
    Animator& animator = obj.AddComponent<Animator>();
};

TEST_F(AnimatorTest, TracksInterpolateLinearlyBetweenKeys) {
    auto c = Clip("Show", 1);
    // At 0.25 s the scale factor is 2, so x is 2 × 2 = 4, and the offset is 2, so y is -1 + 2 = 1.
    // The colour track gives (0.5, 0.5, 1) in place of the tint, and its alpha of 1 is halved by
    // the alpha track. After its last key a track holds that value: x stays at 2 × 3 = 6.
    c->scale = {{0, {1, 1, 1}}, {0.5f, {3, 1, 1}}};
    c->offset = {{0, {0, 0, 0}}, {0.5f, {0, 4, 0}}, {1, {0, 0, 0}}};
    c->color = {{0, {1, 1, 1, 1}}, {0.5f, {0, 0, 1, 1}}};
    c->alpha = {{0, {1}}, {0.5f, {0}}};
    animator.AddState(c);
    ASSERT_TRUE(animator.Play("Show"));
    Frames(15);  // 0.25 s: halfway to the middle keys
    ExpectVec(obj.transform().localScale(), {4, 3, 1});
    ExpectVec(obj.transform().localPosition(), {1, 1, 0.5f});
    ExpectColor(sprite.color, {0.5f, 0.5f, 1, 0.5f});
    Frames(30);  // 0.75 s: past the last colour key, on the way back down for the offset
    ExpectVec(obj.transform().localScale(), {6, 3, 1});
    ExpectVec(obj.transform().localPosition(), {1, 1, 0.5f});
    ExpectColor(sprite.color, {0, 0, 1, 0});
}

TEST_F(AnimatorTest, AlphaMultipliesTheTintOfEachKindOfColourComponent) {
    auto fade = Clip("Fade", 1);
    fade->alpha = {{0, {1}}, {1, {0}}};
    struct Target {
        const char* what;
        // Returns a pointer to the colour inside the new component, so one loop body can serve
        // three unrelated component types.
        std::function<Color*(GameObject&)> add;
    };
    const Target targets[] = {
        {"sprite", [](GameObject& o) { return &o.AddComponent<SpriteRenderer>().color; }},
        {"image", [](GameObject& o) { return &o.AddComponent<platform::UIImage>().color; }},
        {"text", [](GameObject& o) { return &o.AddComponent<platform::UIText>().color; }},
    };
    for (const auto& t : targets) {
        SCOPED_TRACE(t.what);
        GameObject& o = scene.CreateObject(t.what);
        Color* color = t.add(o);
        *color = kTint;
        auto& a = o.AddComponent<Animator>();
        a.AddState(fade);
        a.Play("Fade");
        Frames(15);
        ExpectColor(*color, {0.2f, 0.4f, 0.6f, 0.6f});  // 0.8 × 0.75
        // 75 frames are 1.25 s, past the end of the clip, so the tint must be back exactly and not
        // just nearly.
        Frames(60);
        EXPECT_EQ(*color, kTint);
    }
}

TEST_F(AnimatorTest, OneShotEndsExactlyAtBaseOrStaysInItsLastPose) {
    GameObject& shown = scene.CreateObject("Shown", &obj);
    GameObject& hidden = scene.CreateObject("Hidden", &obj);
    hidden.SetActive(false);
    struct Case {
        bool restoreAtEnd;
        Vec3 scale, position;
        Color tint;
        bool shownActive, hiddenActive;
    };
    // The order matters: the restoring clip leaves the object at its base, and the expected pose
    // of the second case is reckoned from there, for instance 2 × 1.3 for x.
    const Case cases[] = {
        {true, kScale, kPosition, kTint, true, false},
        {false, {2 * 1.3f, 3 * 0.7f, 1}, {1.1f, -1, 0.5f}, {1, 0, 0, 0.5f}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.restoreAtEnd ? "restoring" : "keeping its last pose");
        auto clip = Clip(c.restoreAtEnd ? "Hit" : "Settle", 0.3f);
        clip->restoreAtEnd = c.restoreAtEnd;
        // Odd values and times, so float steps cannot land back on the base by luck.
        clip->scale = {{0, {1, 1, 1}}, {0.13f, {1.7f, 0.3f, 1}}, {0.3f, {1.3f, 0.7f, 1}}};
        clip->offset = {{0, {0, 0, 0}}, {0.3f, {0.1f, 0, 0}}};
        clip->color = {{0, {1, 0, 0, 1}}};
        clip->alpha = {{0, {1}}, {0.3f, {0.5f}}};
        // The active track switches the children, here both at once. Restoring must give each
        // child its own earlier state back, so one ends active and the other inactive; keeping the
        // last pose leaves both active.
        clip->active = {{0.05f, false}, {0.2f, true}};
        animator.AddState(clip);
        animator.Play(clip->name);
        Frames(6);  // 0.1 s: the children are hidden
        EXPECT_FALSE(shown.activeSelf());
        EXPECT_FALSE(hidden.activeSelf());
        EXPECT_TRUE(animator.isPlaying());
        Frames(20);
        EXPECT_FALSE(animator.isPlaying());
        // A clip that has run out stays the current state, while Stop clears the name.
        EXPECT_EQ(animator.currentState(), clip->name);
        if (c.restoreAtEnd) {
            // Exact on purpose: the base has to be put back, not reached by undoing the factors,
            // which would leave rounding errors.
            EXPECT_EQ(obj.transform().localScale(), c.scale);
            EXPECT_EQ(obj.transform().localPosition(), c.position);
            EXPECT_EQ(sprite.color, c.tint);
        } else {
            ExpectVec(obj.transform().localScale(), c.scale);
            ExpectVec(obj.transform().localPosition(), c.position);
            ExpectColor(sprite.color, c.tint);
        }
        EXPECT_EQ(shown.activeSelf(), c.shownActive);
        EXPECT_EQ(hidden.activeSelf(), c.hiddenActive);
    }
}

TEST_F(AnimatorTest, PlayRestartsAOneShotButLeavesARunningLoopRunning) {
    auto pulse = Clip("Pulse", 1);
    pulse->scale = {{0, {1, 1, 1}}, {1, {2, 1, 1}}};
    auto bob = Clip("Bob", 1);
    bob->loop = true;
    bob->offset = {{0, {0, 0, 0}}, {1, {0, 1, 0}}};
    animator.AddState(pulse);
    animator.AddState(bob);

    animator.Play("Pulse");
    Frames(30);
    EXPECT_NEAR(obj.transform().localScale().x, 3, kEps);
    animator.Play("Pulse");
    // No frame has run since Play, so the first pose must be applied within the call itself.
    EXPECT_NEAR(obj.transform().localScale().x, 2, kEps) << "restarted from the base, not from 3";
    Frames(30);
    EXPECT_NEAR(obj.transform().localScale().x, 3, kEps);
    EXPECT_EQ(animator.playCount("Pulse"), 2);

    animator.Play("Bob");
    EXPECT_EQ(obj.transform().localScale(), kScale) << "switching restores the previous state's base";
    Frames(30);
    animator.Play("Bob");
    // Half a second in, y is -1 + 0.5. A restart would have put it back to -1, and the play count
    // further down would be 2.
    EXPECT_NEAR(obj.transform().localPosition().y, -0.5f, kEps) << "the running loop went on";
    Frames(45);  // 1.25 s: wrapped round
    // 1.25 s wraps to 0.25 s, hence -1 + 0.25.
    EXPECT_NEAR(obj.transform().localPosition().y, -0.75f, kEps);
    EXPECT_TRUE(animator.isPlaying());
    EXPECT_EQ(animator.playCount("Bob"), 1);

    animator.Stop();
    EXPECT_EQ(obj.transform().localPosition(), kPosition);
    EXPECT_FALSE(animator.isPlaying());
    EXPECT_EQ(animator.currentState(), "");
}

TEST_F(AnimatorTest, AOneShotThatRunsOnIsAskedForEveryFrameAndEndsWhenNoLongerAsked) {
    auto pulse = Clip("Warn", 0.5f);
    // Play is now ignored while the clip runs. The clip lasts 30 frames, so 45 requests begin it
    // twice, and the second run is cut off by nobody: it plays to its end once the requests stop.
    pulse->restartOnPlay = false;
    pulse->scale = {{0, {1, 1, 1}}, {0.5f, {1, 2, 1}}};
    animator.AddState(pulse);
    for (int i = 0; i < 45; ++i) {  // asked for each frame for 0.75 s
        animator.Play("Warn");
        Frames(1);
    }
    EXPECT_EQ(animator.playCount("Warn"), 2) << "ran through once, then began again";
    Frames(30);
    EXPECT_FALSE(animator.isPlaying());
    EXPECT_EQ(obj.transform().localScale(), kScale);
}

TEST_F(AnimatorTest, PlayingAStateEveryFrameDoesNotDrift) {
    auto pulse = Clip("Pulse", 0.2f);
    pulse->scale = {{0, {1, 1, 1}}, {0.2f, {1.5f, 1.5f, 1}}};
    pulse->alpha = {{0, {1}}, {0.2f, {0.2f}}};
    // The game code that plays the cue runs before and after the animator in frame order.
    for (bool cueFirst : {true, false}) {
        SCOPED_TRACE(cueFirst ? "cue first" : "cue last");
        // Frame order follows the order of creation, so the object with the callback is made
        // either before or after the target.
        GameObject* host = cueFirst ? &scene.CreateObject("Cue") : nullptr;
        GameObject& target = scene.CreateObject("Target");
        target.transform().SetLocalScale(kScale);
        auto& tint = target.AddComponent<SpriteRenderer>();
        tint.color = kTint;
        auto& anim = target.AddComponent<Animator>();
        anim.AddState(pulse);
        if (!host) host = &scene.CreateObject("Cue");
        auto& cue = host->AddComponent<GameCode>();
        cue.onUpdate = [&] { anim.Play("Pulse"); };
        Frames(100);
        // One frame is 1/12 of the clip, which allows a scale factor of 1 + 0.5 / 12 = 1.042 and
        // an alpha of 1 - 0.8 / 12 = 0.933. If a restart took the animated pose as its base, these
        // would multiply up over 100 frames and break the bounds.
        EXPECT_LT(target.transform().localScale().x, kScale.x * 1.05f);
        EXPECT_GT(tint.color.a, kTint.a * 0.9f);
        EXPECT_EQ(anim.playCount("Pulse"), 100);
        // The clip can end only after the requests cease; 20 frames are more than its 0.2 s.
        cue.enabled = false;
        Frames(20);
        EXPECT_EQ(target.transform().localScale(), kScale);
        EXPECT_EQ(tint.color, kTint);
    }
}

TEST_F(AnimatorTest, GameWritesDuringAStateBecomeItsBaseAndSurviveTheEnd) {
    // A bar the game sizes every frame while a pulse plays on it; before and after the animator.
    struct Case {
        const char* what;
        Vec3 pulse;
        bool gameFirst;
    };
    const Case cases[] = {
        {"pulse on y only, game first", {1, 1.5f, 1}, true},
        {"pulse on y only, game last", {1, 1.5f, 1}, false},
        {"pulse on both axes, game first", {1.5f, 1.5f, 1}, true},
        {"pulse on both axes, game last", {1.5f, 1.5f, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh scene for each case keeps the order of the two objects under control and leaves
        // no callback of an earlier case running.
        Scene s;
        GameObject* early = c.gameFirst ? &s.CreateObject("Game") : nullptr;
        GameObject& bar = s.CreateObject("Bar");
        auto& anim = bar.AddComponent<Animator>();
        GameObject& host = early ? *early : s.CreateObject("Game");
        auto clip = Clip("Pulse", 0.5f);
        clip->scale = {{0, {1, 1, 1}}, {0.25f, c.pulse}, {0.5f, {1, 1, 1}}};
        anim.AddState(clip);
        float hp = 1;
        auto& game = host.AddComponent<GameCode>();
        game.onUpdate = [&] {
            hp -= 0.01f;
            // The game reads the animated scale and writes y and z back unchanged. The Animator
            // must take x as a new base but must not mistake the pulsed y for one, or y would grow
            // frame by frame.
            Vec3 v = bar.transform().localScale();
            v.x = hp;
            bar.transform().SetLocalScale(v);
        };
        anim.Play("Pulse");
        for (int i = 0; i < 15; ++i) s.Frame();  // the peak of the pulse
        Vec3 mid = bar.transform().localScale();
        // After 15 frames hp is 0.85, so with a pulse of 1.5 on x the bar is 1.275 wide. It must
        // contain this frame's hp in both orders, even when the game object comes last.
        EXPECT_NEAR(mid.x, hp * c.pulse.x, kEps);
        EXPECT_NEAR(mid.y, 1.5f, kEps);
        for (int i = 0; i < 30; ++i) s.Frame();
        EXPECT_FALSE(anim.isPlaying());
        // 45 frames in, the clip is over: x has to be the size the game wrote last, not the one
        // from when the pulse began.
        EXPECT_NEAR(bar.transform().localScale().x, hp, kEps);
        EXPECT_EQ(bar.transform().localScale().y, 1);

        // The game sizes the bar and stops the pulse in one update: its size stays.
        anim.Play("Pulse");
        s.Frame();
        game.onUpdate = [&] {
            // These values differ from the pose on show, so Stop has to accept them as the base
            // instead of bringing back the one it held before.
            bar.transform().SetLocalScale({0.3f, 0.6f, 1});
            anim.Stop();
        };
        s.Frame();
        EXPECT_EQ(bar.transform().localScale(), (Vec3{0.3f, 0.6f, 1}));
    }
}

TEST_F(AnimatorTest, UnknownStateIsOneErrorLineAndChangesNothing) {
    auto bob = Clip("Bob", 1);
    bob->loop = true;
    bob->offset = {{0, {0, 0, 0}}, {1, {0, 1, 0}}};
    animator.AddState(bob);
    animator.Play("Bob");
    // A failed Play must leave the running state alone, and asking for the count of an unknown
    // name gives 0.
    EXPECT_FALSE(animator.Play("Dance"));
    EXPECT_EQ(Log::Errors(), std::vector<std::string>{"Animator on Hero has no state Dance"});
    EXPECT_EQ(animator.currentState(), "Bob");
    EXPECT_TRUE(animator.isPlaying());
    EXPECT_EQ(animator.playCount("Dance"), 0);
}

TEST_F(AnimatorTest, TimeScaleZeroFreezesScaledStatesOnly) {
    scene.timeScale = 0;
    for (bool unscaled : {false, true}) {
        SCOPED_TRACE(unscaled ? "unscaled" : "scaled");
        auto c = Clip(unscaled ? "MenuWobble" : "Wobble", 1);
        c->unscaledTime = unscaled;
        c->offset = {{0, {0, 0, 0}}, {1, {3, 0, 0}}};
        animator.AddState(c);
        animator.Play(c->name);
        Frames(20);
        // 20 frames are a third of a second, a third of the way to 3, so the unscaled state adds 1
        // to the base x of 1. The scaled one stays on its first key.
        EXPECT_NEAR(obj.transform().localPosition().x, unscaled ? 2 : 1, kEps);
        // Returns the object to its base, from which the second round is reckoned.
        animator.Stop();
    }
}

}  // namespace
