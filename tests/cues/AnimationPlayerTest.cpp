/*
 * Plays the on-screen cues of a started game and checks the text, colour, opacity and place they
 * show and how often their animation states were played. Text and Plays read the result from the
 * components of the elements held by GameObjects. Most checks follow the call directly, because
 * text and play counts change at once; the fading test lets frames pass to see a cue appear and
 * vanish.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TestGame.hpp"
#include "cues/AnimationPlayer.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/ui/UIImage.hpp"
#include "platform/ui/UIText.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/Resources.hpp"
#include "state/TheGameManager.hpp"

namespace {

using gulpo::GameObjects;
using gulpo::Reference;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

// The base class supplies the running game, whose registries must be filled before the constructor
// below reads them.
class AnimationPlayerTest : public gulpo::test::StartedGame {
  protected:
    AnimationPlayerTest() {
        cues = Reference::Instance->AnimationPlayer.Get();
    }
    platform::UIText& Text(const platform::Ref<platform::GameObject>& o) {
        return *o->GetComponent<platform::UIText>();
    }
    // Counts the plays of a state since the element was made, so the numbers add up over a test.
    int Plays(const platform::Ref<platform::GameObject>& o, const char* state) {
        return o->GetComponent<platform::Animator>()->playCount(state);
    }
    gulpo::AnimationPlayer* cues = nullptr;
};

TEST_F(AnimationPlayerTest, HpTextsRoundHalvesToEvenAndTakeTheirColour) {
    auto& gm = *gulpo::TheGameManager::Instance;
    auto& r = *gulpo::Resources::Instance;
    // The text is the hp as a percentage of the maximum, rounded: 10 of 50 gives 20% and 1 of 30
    // gives 3.33, shown as 3%. The first two cases are exact halves that go to the even neighbour,
    // 12.5 down to 12 and 13.5 up to 14. The sign picks green or red.
    struct Case {
        int maxHp;
        float hp;
        char op;
        const char* text;
    } cases[] = {
        {100, 12.5f, '+', "+12%"}, {100, 13.5f, '+', "+14%"}, {50, 10, '-', "-20%"}, {30, 1, '-', "-3%"}};
    for (const Case& c : cases) {
        gm.MaxHP = c.maxHp;
        cues->PlayNewHPTextAnimation(c.hp, c.op);
        EXPECT_EQ(Text(GameObjects::Instance->AnimationUINewHpText).text, c.text);
        EXPECT_EQ(Text(GameObjects::Instance->AnimationUINewHpText).gradient,
                  c.op == '+' ? r.Green1 : r.Red1);
    }
    // One play for each case, though no frame passed between them: a new play is counted even
    // while the last is unfinished.
    EXPECT_EQ(Plays(GameObjects::Instance->AnimationUINewHpText, "NewHpTextAnimation"), 4);
}

TEST_F(AnimationPlayerTest, ZeroBonusShowsNothingAndMessagesReplaceEachOther) {
    auto& score = GameObjects::Instance->AnimationUIUltimateScore;
    // Zero and negative bonuses return without touching the text or the animation.
    cues->PlayUltimateScoreAnimation(0);
    cues->PlayUltimateScoreAnimation(-3);
    EXPECT_EQ(Text(score).text, "");
    EXPECT_EQ(Plays(score, "UltimateBarScoreAnimation"), 0);
    cues->PlayUltimateScoreAnimation(42);
    EXPECT_EQ(Text(score).text, "+42 Score");

    // Both messages come within one frame; the second takes the place of the first and does not
    // wait for it.
    cues->PlayInfoMassageAnimation("Prva poruka");
    cues->PlayInfoMassageAnimation("Druga poruka");
    EXPECT_EQ(Text(GameObjects::Instance->InfoMessage).text, "Druga poruka");
    cues->PlayTarmunTextAnimation("33");
    // The animated object is only a holder; the text sits on its first child. The amount gets a
    // minus sign and the currency added.
    EXPECT_EQ(GameObjects::Instance->AnimationUITarmunTextAnimation->transform()
                  .GetChild(0)
                  ->GetComponent<platform::UIText>()
                  ->text,
              "-33KM");
}

// A cue whose state fades out and keeps that pose must show again at its next play, from where
// the element was placed, not from where its last play left it.
TEST_F(AnimationPlayerTest, EveryCueShowsEveryTime) {
    auto& o = *GameObjects::Instance;
    gulpo::UIManager& ui = *Reference::Instance->UIManager;
    // The in-game texts live on the game screen; no run is flown, so no food the world lays in
    // the player's way plays a cue of its own in between.
    ui.EnableUI("game");
    struct Cue {
        const char* what;
        platform::GameObject* element;
        std::function<void()> play;
    } cues_[] = {
        {"info message", o.InfoMessage.Get(), [&] { cues->PlayInfoMassageAnimation("Poruka"); }},
        {"hp text", o.AnimationUINewHpText.Get(), [&] { cues->PlayNewHPTextAnimation(3, '+'); }},
        {"power text", o.AnimationUINewUltimateHpText.Get(), [&] { cues->PlayNewUltimateHPTextAnimation(2); }},
        {"bonus score", o.AnimationUIUltimateScore.Get(), [&] { cues->PlayUltimateScoreAnimation(40); }},
        {"screen flash", o.TransitionImage.Get(), [&] { cues->PlayTransitionImageAnimation(); }},
    };
    // The flash is an image and the other cues are texts, so the opacity is read from whichever
    // component the element has.
    auto alpha = [](platform::GameObject& e) {
        if (auto* t = e.GetComponent<platform::UIText>()) return t->color.a;
        return e.GetComponent<platform::UIImage>()->color.a;
    };
    for (const Cue& c : cues_) {
        SCOPED_TRACE(c.what);
        // Taken once, before the first play. Measured against this, a shift left behind by each
        // play would add up and show.
        platform::Vec3 placed = c.element->transform().localPosition();
        for (int play = 0; play < 3; ++play) {
            c.play();
            // A fifth of a second into the cue it must be visible. The 40 units allowed in height
            // leave room for the cue's own movement.
            game.Frames(12);
            EXPECT_GT(alpha(*c.element), 0.3f) << "play " << play;
            EXPECT_NEAR(c.element->transform().localPosition().y, placed.y, 40) << "play " << play;
            // Three more seconds bring the cue to its faded pose, from which the next round has to
            // show it again.
            game.Frames(180);
            EXPECT_LT(alpha(*c.element), 0.01f) << "faded out after play " << play;
        }
    }
}

TEST_F(AnimationPlayerTest, HpBarStatesByNameAnyCase) {
    game.ExpectErrors();  // asks for error lines on purpose
    auto& bar = GameObjects::Instance->HPBar;
    cues->PlayHPBarAnimation("BURNING");
    EXPECT_EQ(Plays(bar, "HpBarBurningAnimation"), 1);
    // Empties the log, so the lines found below come from the unknown name and not from the cue
    // before it. That name is logged together with a fixed error line.
    platform::Log::Clear();
    cues->PlayHPBarAnimation("sideways");
    EXPECT_TRUE(platform::Log::Contains("sideways"));
    EXPECT_TRUE(platform::Log::Contains("VURKo YOU FUCKED IT UP!!!"));
}

}  // namespace
