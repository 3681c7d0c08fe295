#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "TestGame.hpp"
#include "cues/AudioManager.hpp"
#include "platform/input/Input.hpp"
#include "platform/physics/Rigidbody2D.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UIInput.hpp"
#include "platform/ui/UIRenderer.hpp"
#include "presentation/GulpoTransition.hpp"
#include "state/GameObjects.hpp"
#include "wiring/StateReport.hpp"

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
        std::string state = gulpo::StateReport::Line(gulpo::StateReport::Build(*g.scene));
        EXPECT_NE(state.find("\"transition\": {\"phase\": \"done\""), std::string::npos) << state;
    }
}

}  // namespace

namespace {

// How the window hands a press to the game: a control under the point takes it, else it is a finger.
enum class Press { Mouse, Finger, Key, Pad };
void SetHeld(gulpo::test::TestGame& g, platform::UIInput& clicks, Press kind, platform::Vec2 at, bool held) {
    platform::Input& in = platform::Input::Of(*g.scene);
    switch (kind) {
        case Press::Mouse:
            if (!held) in.SetMouseHeld(false);
            else if (!clicks.Press(at)) in.SetMouseHeld(true);
            break;
        case Press::Finger: in.SetTouchCount(held && !clicks.Press(at) ? 1 : 0); break;
        case Press::Key: in.SetKeyHeld(held); break;
        case Press::Pad: in.SetPadHeld(held); break;
    }
}

// Every button of the scene counts its clicks into one total.
std::shared_ptr<int> CountButtonClicks(platform::Scene& scene) {
    auto clicks = std::make_shared<int>(0);
    for (const auto& obj : scene.objects())
        for (const auto& c : obj->components())
            if (auto* b = dynamic_cast<platform::UIButton*>(c.get())) b->onClick.push_back([clicks] { ++*clicks; });
    return clicks;
}

}  // namespace

// A press while the grid is built ends it at once: the figures made so far scatter in that frame,
// the menu opens one second later, and the press clicks nothing, even held until the menu is there
// and made right where IGRAJ! will appear.
TEST(TransitionSkipTest, APressWhileBuildingScattersAtOnceAndTheMenuFollowsOneSecondLater) {
    struct Case {
        int frame;  // the frame the press comes in (1 = the transition's first frame)
        Press kind;
        int heldFrames;
    } cases[] = {{1, Press::Key, 1},    {2, Press::Mouse, 90},  {200, Press::Finger, 1},
                 {350, Press::Pad, 70}, {527, Press::Mouse, 1}, {528, Press::Finger, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE("press in frame " + std::to_string(c.frame));
        TempDir d;
        TestGame g(d.str());
        platform::UIInput clicks(*g.scene);
        // Where IGRAJ! is drawn once the menu shows (it is set up before the transition hides it).
        platform::Vec2 play{};
        platform::GameObject* playButton = g.scene->FindByName("PlayButton");
        ASSERT_NE(playButton, nullptr);
        platform::UIRenderer::VisitCanvas(*g.scene, [&](platform::GameObject& obj, const platform::UIRenderer::Placement& at) {
            if (&obj == playButton) play = at.position;
        });
        ASSERT_TRUE(clicks.Hit(play));
        std::shared_ptr<int> buttonClicks = CountButtonClicks(*g.scene);
        gulpo::GameScene::StartOpeningTransition(*g.scene);
        auto* t = g.scene->FindByName(gulpo::GameScene::kTransitionObject)->GetComponent<GulpoTransition>();
        auto* ui = Reference::Instance->UIManager.Get();

        g.Frames(c.frame - 1);
        ASSERT_EQ(t->phase(), c.frame == 1 ? GulpoTransition::Phase::Idle : GulpoTransition::Phase::Building);
        SetHeld(g, clicks, c.kind, play, true);
        g.Frames(1);
        EXPECT_EQ(t->phase(), GulpoTransition::Phase::Scattering) << "the scatter starts in the frame of the press";
        EXPECT_TRUE(t->skipped());
        EXPECT_EQ(t->spawnCount, c.frame);
        ASSERT_EQ(t->gulpos.size(), size_t(c.frame)) << "one figure per frame up to the press";
        for (const auto& figure : t->gulpos)
            EXPECT_FLOAT_EQ(figure->GetComponent<platform::Rigidbody2D>()->gravityScale(), 0.1f);

        int frames = 0;
        while (!ui->GetUIStatus("menu") && frames < 1000) {
            if (frames + 1 == c.heldFrames) SetHeld(g, clicks, c.kind, play, false);
            g.Frames(1);
            ++frames;
        }
        EXPECT_EQ(frames, 60) << "the menu one second of game time after the press";
        EXPECT_EQ(t->phase(), GulpoTransition::Phase::Done);
        SetHeld(g, clicks, c.kind, play, false);
        g.Frames(30);
        EXPECT_EQ(t->gulpos.size(), size_t(c.frame)) << "no figure after the press";
        EXPECT_EQ(t->FiguresAlive(), 0);
        EXPECT_EQ(*buttonClicks, 0) << "the press that skipped clicked a control";
        EXPECT_TRUE(ui->GetUIStatus("menu"));
        EXPECT_FALSE(gulpo::TheGameManager::Instance->IsPlaying);
        std::string state = gulpo::StateReport::Line(gulpo::StateReport::Build(*g.scene));
        EXPECT_NE(state.find("\"transition\": {\"phase\": \"done\", \"spawnCount\": " + std::to_string(c.frame) +
                             ", \"figuresAlive\": 0, \"skipped\": true}"),
                  std::string::npos)
            << state;
    }
}

// Once the scatter has begun a press skips nothing: the menu keeps its time and no figure comes.
TEST_F(TransitionTest, APressDuringTheScatterOrAfterTheMenuChangesNothing) {
    while (transition->phase() != GulpoTransition::Phase::Scattering) game.Frames(1);
    uint64_t scatterFrame = game.scene->frameCount();
    platform::Input& in = platform::Input::Of(*game.scene);
    for (int i = 0; i < 20; ++i) {
        in.SetTouchCount(i % 2 == 0 ? 1 : 0);
        game.Frames(1);
    }
    in.SetTouchCount(0);
    while (!MenuShown() && game.scene->frameCount() < scatterFrame + 1000) game.Frames(1);
    EXPECT_EQ(game.scene->frameCount(), scatterFrame + 60);
    EXPECT_FALSE(transition->skipped());
    for (int i = 0; i < 20; ++i) {
        in.SetKeyHeld(i % 2 == 0);
        game.Frames(1);
    }
    EXPECT_EQ(transition->phase(), GulpoTransition::Phase::Done);
    EXPECT_EQ(transition->spawnCount, 528);
    EXPECT_EQ(transition->gulpos.size(), 528u);
    EXPECT_EQ(transition->FiguresAlive(), 0);
    EXPECT_TRUE(MenuShown());
}
