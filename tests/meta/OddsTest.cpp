/*
 * Checks that the chances told to the player are the ones the wheel and the shop's gamble draw by.
 * The wheel's odds are held against fixed tables, against a walk of PlanSpin through its step
 * counts, and against the prizes that real spins pay. They depend on the angle the wheel stands
 * at, so a test sets that angle, or lets a spin leave one, before it asks. The gamble is driven
 * through a scripted random source instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "TestGame.hpp"
#include "meta/ShopManager.hpp"
#include "meta/SpiningManager.hpp"
#include "platform/core/LocalClock.hpp"
#include "platform/core/Random.hpp"
#include "platform/ui/UIText.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"

namespace {

using gulpo::Reference;
using gulpo::ShopManager;
using gulpo::SpiningManager;
using gulpo::TheGameManager;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

class OddsTest : public gulpo::test::StartedGame {
  protected:
    OddsTest() {
        // The base class has started the game by the time this body runs, so the reference to the
        // wheel is already set.
        wheel = Reference::Instance->SpiningManager.Get();
    }
    // The lines after the heading, label to percent text.
    static std::map<std::string, std::string> Lines(const std::string& text) {
        std::map<std::string, std::string> shown;
        std::istringstream lines(text);
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, "Šanse za sljedeći okret:");
        while (std::getline(lines, line)) {
            // The last separator splits the line, so a label with a dash of its own stays whole.
            size_t dash = line.rfind(" - ");
            EXPECT_NE(dash, std::string::npos) << line;
            shown[line.substr(0, dash)] = line.substr(dash + 3);
        }
        return shown;
    }
    SpiningManager* wheel = nullptr;
};

// From the start angle 0 a spin of s half steps (an odd s snaps one more) stops ceil(s / 2)
// sections on: 100 to 150 sections, 100 and 150 once, the others twice.
TEST_F(OddsTest, TheWheelsOddsFollowItsDrawFromTheCurrentAngle) {
    // The shares are counts out of 100 draws, so each table adds up to 100. Half a turn moves them
    // four of the eight sections on: the 14% that 50 KM has at 0 belongs to 5X SKOR at 180.
    struct Case {
        float angle;
        std::map<std::string, std::string> shown;
    } cases[] = {
        {0,
         {{"100 KM", "12%"}, {"5X SKOR", "12%"}, {"250 KM", "12%"}, {"+1 ŽIVOT", "12%"}, {"500 KM", "13%"},
          {"50 KM", "14%"}, {"1.000 KM", "13%"}, {"300 KM", "12%"}}},
        {180,
         {{"100 KM", "13%"}, {"5X SKOR", "14%"}, {"250 KM", "13%"}, {"+1 ŽIVOT", "12%"}, {"500 KM", "12%"},
          {"50 KM", "12%"}, {"1.000 KM", "12%"}, {"300 KM", "12%"}}},
        // Off every section's edge: each stop snaps onto one, but never onto a whole degree.
        {10,
         {{"100 KM", "0%"}, {"5X SKOR", "0%"}, {"250 KM", "0%"}, {"+1 ŽIVOT", "0%"}, {"500 KM", "0%"},
          {"50 KM", "0%"}, {"1.000 KM", "0%"}, {"300 KM", "0%"}, {"Ništa", "100%"}}},
    };
    for (const Case& c : cases) {
        wheel->transform().SetLocalRotation(c.angle);
        EXPECT_EQ(Lines(wheel->OddsDescription()), c.shown) << c.angle;
    }
}

// The text is the draw walked step by step, whatever the sections and the angle.
TEST_F(OddsTest, TheShownTextIsEveryPossibleDrawOfTheNextSpin) {
    struct Case {
        int sections;
        float angle;
    } cases[] = {{8, 45}, {8, 337.5f}, {7, 0}, {7, 102}, {5, 216}, {1, 0}};
    for (const Case& c : cases) {
        wheel->section = c.sections;
        // The division is in whole numbers: 7 sections give 51 degrees, not 51.43, so the angle
        // 102 is exactly two sections.
        wheel->totalAngle = float(360 / c.sections);
        wheel->transform().SetLocalRotation(c.angle);
        std::map<std::string, int> draws;
        for (int s = SpiningManager::kMinSteps; s <= SpiningManager::kMaxSteps; ++s) {
            SpiningManager::SpinPlan plan = wheel->PlanSpin(s);
            // A negative index is a stop without a prize. It is counted under the empty name,
            // since it cannot index PrizeName.
            ++draws[plan.prizeIndex < 0 ? "" : wheel->PrizeName[size_t(plan.prizeIndex)]];
        }
        int total = 0;
        for (const SpiningManager::Chance& ch : wheel->NextSpinOdds()) {
            // Looking up a prize the walk never drew adds it to the map with 0, so the loop over
            // the text then expects a 0% line for it.
            EXPECT_EQ(ch.draws, draws[ch.prize]) << c.sections << " at " << c.angle << ": " << ch.prize;
            total += ch.draws;
        }
        // A prize missing from the odds would slip through the loop above; the sum catches it.
        EXPECT_EQ(total, SpiningManager::kDraws);
        std::string text = wheel->OddsDescription();
        for (const auto& [prize, n] : draws) {
            std::string line = SpiningManager::PrizeLabel(prize) + " - " + std::to_string(n) + "%";
            EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
        }
    }
}

TEST_F(OddsTest, AfterASpinThePanelShowsTheOddsOfTheNextOne) {
    TheGameManager& gm = *TheGameManager::Instance;
    wheel->EnableWheel(true);
    game.Frames(1);
    EXPECT_EQ(wheel->OddsText->Require<platform::UIText>().text, wheel->OddsDescription());
    for (int spin = 0; spin < 3; ++spin) {
        // Taken before the spin, because the angle the wheel stops at changes the odds.
        std::vector<SpiningManager::Chance> before = wheel->NextSpinOdds();
        gm.LastRewardRecivedTime = "0";  // the hour is over
        wheel->StartSpinning();
        ASSERT_TRUE(wheel->IsSpinning);
        std::string prize = wheel->DecidedPrize();
        // Stays 0 if the prize paid is not among the odds at all, which fails the check below as
        // well.
        int chance = 0;
        for (const auto& c : before)
            if (c.prize == prize) chance = c.draws;
        EXPECT_GT(chance, 0) << "spin " << spin << " paid " << prize << ", which the odds said could not be";
        while (wheel->IsSpinning) game.Frames(10);
        EXPECT_EQ(wheel->OddsText->Require<platform::UIText>().text, wheel->OddsDescription());
    }
}

TEST_F(OddsTest, TheGambleTellsItsChanceAndKeepsIt) {
    ShopManager& shop = *Reference::Instance->ShopManager;
    EXPECT_EQ(ShopManager::GambleOdds(), "Šansa 20%: pare ti se 20x uvećaju.\nInače ode sve (80%)!");
    EXPECT_EQ(shop.GambleOddsText->Require<platform::UIText>().text, ShopManager::GambleOdds());
    // Every draw of 1 to 100, and one step past it: the first twenty win, the rest lose.
    TheGameManager& gm = *TheGameManager::Instance;
    platform::Random& rng = game.scene->random();
    int wins = 0;
    // Step 0 is draw 1 and turns 11 into 220; step 19 is draw 20, the last to win; step 20 leaves
    // 0. Step 100 must act like draw 100 and is kept out of the win count, which covers the 100
    // regular draws.
    for (int step = 0; step <= 100; ++step) {
        gm.SetMoney(11);
        rng.Script({uint64_t(step)});
        shop.GamlingButton();
        // A press must make exactly one draw, over 100 values; another span or a second draw would
        // no longer fit the 20% told.
        ASSERT_EQ(rng.ScriptedSpans(), std::vector<uint64_t>{100});
        int draw = std::min(step, 99) + 1;
        EXPECT_EQ(gm.Money(), draw <= 20 ? 11 * 20 : 0) << "draw " << draw;
        wins += step < 100 && gm.Money() != 0;
    }
    EXPECT_EQ(wins, 20);
}

}  // namespace
