#include <gtest/gtest.h>

#include <cmath>

#include "TestGame.hpp"
#include "core/GameObjects.hpp"
#include "cues/AudioManager.hpp"
#include "platform/Rigidbody2D.hpp"
#include "platform/SpriteRenderer.hpp"
#include "presentation/GulpoTransition.hpp"
#include "scene/StateReport.hpp"

namespace {

using gulpo::GulpoTransition;
using gulpo::Reference;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

// Counts the figures in the world at the drawing step of each frame: what a player sees.
struct DrawnFigures : platform::FrameSystem {
    GulpoTransition* transition = nullptr;
    std::vector<int> perFrame;
    void OnDraw() override { perFrame.push_back(transition->FiguresAlive()); }
};

class TransitionTest : public ::testing::Test {
  protected:
    TransitionTest() : game(dir.str()) {
        gulpo::GameScene::StartOpeningTransition(*game.scene);
        transition = game.scene->FindByName(gulpo::GameScene::kTransitionObject)->GetComponent<GulpoTransition>();
    }
    bool MenuShown() { return Reference::Instance->UIManager->GetUIStatus("menu"); }

    TempDir dir;
    TestGame game;
    GulpoTransition* transition = nullptr;
};

TEST_F(TransitionTest, BuildsTheGridOneFigurePerFrameWithTheFirstAloneOnItsLine) {
    DrawnFigures drawn;
    drawn.transition = transition;
    game.scene->drawEnabled = true;
    game.scene->AddSystem(&drawn);
    game.Frames(3);
    EXPECT_EQ(drawn.perFrame, (std::vector<int>{1, 2, 3}));
    game.scene->RemoveSystem(&drawn);
    EXPECT_FALSE(MenuShown()) << "the screens wait under the transition";
    EXPECT_EQ(transition->phase(), GulpoTransition::Phase::Building);

    // Where each figure was made: the scatter has not moved them yet when the last one appears.
    while (transition->gulpos.size() < 528) game.Frames(1);
    struct Case {
        size_t index;
        float x, y;
    } cases[] = {{0, -12.5f, 7}, {1, -12.5f, 6.3f}, {33, 9.9f, 6.3f}, {34, -12.5f, 5.6f},
                 {495, 9.9f, -3.5f}, {496, -12.5f, -4.2f}, {527, 9.2f, -4.2f}};
    for (const Case& c : cases) {
        platform::Vec3 p = transition->gulpos[c.index]->transform().position();
        EXPECT_NEAR(p.x, c.x, 1e-3) << "figure " << c.index + 1;
        EXPECT_NEAR(p.y, c.y, 1e-3) << "figure " << c.index + 1;
        EXPECT_EQ(p.z, 1) << "figure " << c.index + 1;
    }
    // Each in its own random colour, fully opaque.
    platform::Color first = transition->gulpos[0]->GetComponent<platform::SpriteRenderer>()->color;
    platform::Color second = transition->gulpos[1]->GetComponent<platform::SpriteRenderer>()->color;
    EXPECT_EQ(first.a, 1);
    EXPECT_FALSE(first.r == second.r && first.g == second.g && first.b == second.b);
    game.Frames(120);
    EXPECT_EQ(transition->gulpos.size(), 528u) << "33 x 16 figures, then no more";
}

TEST_F(TransitionTest, ScatterThrowsEveryFigureWithinTheForceRange) {
    while (transition->phase() != GulpoTransition::Phase::Scattering) game.Frames(1);
    game.Frames(2);  // the push lands in the next physics step
    // A force of (a, b) * 5000 with a, b in [-1, 1.1] over one 0.02 s step: the speeds it gives.
    float mass = transition->gulpos[0]->GetComponent<platform::Rigidbody2D>()->mass;
    float lo = -5000 * 0.02f / mass, hi = 1.1f * 5000 * 0.02f / mass, slack = 0.5f;
    for (const auto& figure : transition->gulpos) {
        auto* body = figure->GetComponent<platform::Rigidbody2D>();
        EXPECT_FLOAT_EQ(body->gravityScale(), 0.1f);
        platform::Vec2 v = body->velocity();
        EXPECT_GE(v.x, lo - slack);
        EXPECT_LE(v.x, hi + slack);
        EXPECT_GE(v.y, lo - slack);
        EXPECT_LE(v.y, hi + slack);
    }
}

// The menu opens one second of game time after the scatter began, at any time scale.
TEST_F(TransitionTest, MenuAndItsMusicOpenOneSecondAfterTheScatter) {
    struct Case {
        float timeScale;
        int frames;
    } cases[] = {{1, 60}, {0.5f, 120}, {2, 30}};
    for (const Case& c : cases) {
        TempDir d;
        TestGame g(d.str(), gulpo::test::TestSeed(), true);
        gulpo::GameScene::StartOpeningTransition(*g.scene);
        auto* t = g.scene->FindByName(gulpo::GameScene::kTransitionObject)->GetComponent<GulpoTransition>();
        while (t->phase() != GulpoTransition::Phase::Scattering) g.Frames(1);
        g.scene->timeScale = c.timeScale;
        auto* ui = Reference::Instance->UIManager.Get();
        int frames = 0;
        while (!ui->GetUIStatus("menu") && frames < 1000) {
            g.Frames(1);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << "time scale " << c.timeScale;
        EXPECT_EQ(t->phase(), GulpoTransition::Phase::Done);
        g.Frames(1);
        EXPECT_EQ(t->FiguresAlive(), 0);
        EXPECT_FALSE(gulpo::GameObjects::Instance->MenuUIEpicTitleTextAnimation->activeSelf());
        auto* am = Reference::Instance->AudioManager.Get();
        EXPECT_EQ(am->State("normal").clip, "MenuSong");
        EXPECT_TRUE(am->IsPlaying("normal"));
        platform::Json state = gulpo::StateReport::Build(*g.scene);
        EXPECT_NE(state.Dump().find("\"transition\": {\"phase\": \"done\""), std::string::npos) << state.Dump();
    }
}

}  // namespace
