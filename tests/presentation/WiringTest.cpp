/*
 * Checks that code which binds controls by object name reports what it cannot bind and carries on
 * with the rest. The first test hides one named object at a time, reruns the wiring step that
 * looks for it and compares the logged errors; the second calls the shared helper directly with
 * objects that lack the control. The error log is shared by the whole process, so each measured
 * step starts by clearing it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestGame.hpp"
#include "meta/LeaderboardPanel.hpp"
#include "meta/ShopManager.hpp"
#include "meta/SpiningManager.hpp"
#include "meta/TimedReward.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "presentation/SettingsManager.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "wiring/ui/LeaderboardLayout.hpp"
#include "wiring/ui/NamedWiring.hpp"
#include "wiring/ui/SettingsPanel.hpp"
#include "wiring/ui/UiLayout.hpp"

namespace {

using gulpo::GameObjects;
using gulpo::Reference;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

// Each wiring step, run again on the real canvas with one of its names gone, names that object
// and what it was for in one error line, and still wires everything else.
TEST(WiringTest, AMissingNameIsOneErrorLineAndTheRestIsStillWired) {
    TempDir dir;
    TestGame game(dir.str());
    game.ExpectErrors();
    game.Frames(1);
    platform::Scene& scene = *game.scene;
    Reference& ref = *Reference::Instance;
    GameObjects& objects = *GameObjects::Instance;
    gulpo::ShopManager& shop = *ref.ShopManager;
    gulpo::LeaderboardPanel& board = *scene.FindByName("Managers")->GetComponent<gulpo::LeaderboardPanel>();

    struct Case {
        const char* name;
        std::function<void()> wire;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"ResumeButton", [&] { gulpo::UiLayout::Wire(scene, objects, *ref.UIManager); },
         "UI wiring: no object named ResumeButton for resuming the run"},
        {"ShopOwned0",
         [&] {
             // Emptied first, so the entries checked after the loop come from this rerun alone and
             // their indexes start at 0.
             shop.ShopSkinButtons.clear();
             shop.ShopBoughtStatusText.clear();
             shop.ShopSkinCostText.clear();
             gulpo::UiLayout::WireShop(scene, objects, shop, *ref.UIManager);
         },
         "UI wiring: no object named ShopOwned0 for a skin's owned ribbon"},
        {"WheelSpinButton", [&] { gulpo::UiLayout::WireWheel(scene, *ref.TimedReward, *ref.SpiningManager); },
         "UI wiring: no object named WheelSpinButton for the wheel's spin"},
        {"SettingsMusicVolumeDown", [&] { gulpo::SettingsPanel::Wire(scene, *ref.SettingsManager); },
         "UI wiring: no object named SettingsMusicVolumeDown for the music volume"},
        {"LeaderboardRow3", [&] { gulpo::LeaderboardLayout::Wire(scene, board); },
         "UI wiring: no object named LeaderboardRow3 for a row of the leaderboard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::GameObject* object = scene.FindByName(c.name);
        ASSERT_NE(object, nullptr);
        // Renaming makes the lookup by name miss while the object and its components stay alive,
        // so the same pointer can put the name back afterwards.
        object->name = "Gone";
        platform::Log::Clear();
        c.wire();
        // Comparing the whole list also fails on a second error, such as one caused by an earlier
        // case's object still being missing.
        EXPECT_EQ(platform::Log::Errors(), std::vector<std::string>{c.error});
        object->name = c.name;
    }
    // A miss keeps its place: the other skins' ribbons are still where their index says.
    ASSERT_EQ(shop.ShopBoughtStatusText.size(), 11u);
    // The miss must leave a null entry: if it were dropped, ShopOwned1 would slide to index 0 and
    // the size would be 10.
    EXPECT_FALSE(shop.ShopBoughtStatusText[0]);
    EXPECT_EQ(shop.ShopBoughtStatusText[1]->name, "ShopOwned1");
    ASSERT_EQ(board.RowTexts.size(), size_t(gulpo::LeaderboardLayout::kRows));
    EXPECT_FALSE(board.RowTexts[3]);
    EXPECT_EQ(board.RowTexts[4]->name, "LeaderboardRow4");
}

// An object found, or handed over, that is not the control it should be is said too.
TEST(WiringTest, AnObjectWithoutItsControlIsAnErrorLine) {
    TempDir dir;
    TestGame game(dir.str());
    game.ExpectErrors();
    // Found by its name, but given neither a button nor a checkbox.
    platform::GameObject& plain = game.scene->CreateObject("Plain");
    gulpo::NamedWiring wiring{*game.scene};
    platform::Log::Clear();
    wiring.OnClick("Plain", "a press", [] {});
    wiring.OnChange(&plain, "Plain", "a switch", [] {});
    // With a null pointer the name serves only the message, and the complaint is about the missing
    // button, not a missing object.
    wiring.OnClick(nullptr, "NoEntry", "a press", [] {});
    EXPECT_EQ(platform::Log::Errors(),
              (std::vector<std::string>{"UI wiring: no button Plain for a press",
                                        "UI wiring: no checkbox Plain for a switch",
                                        "UI wiring: no button NoEntry for a press"}));
}

}  // namespace
