/*
 * Builds the main menu's title, texts and buttons and stores the nodes that other code updates in
 * GameObjects. The settings, leaderboard, daily, wheel and shop parts add their own pieces to the
 * same menu node, and the order of those calls decides what covers what. Wire gives only the play
 * button its handler; it must run once Build has made that button.
 */
#include "wiring/ui/MenuScreen.hpp"

#include "platform/animation/Animator.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/ui/UIText.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "wiring/AnimationStates.hpp"
#include "wiring/ui/DailyLayout.hpp"
#include "wiring/ui/LeaderboardLayout.hpp"
#include "wiring/ui/NamedWiring.hpp"
#include "wiring/ui/SettingsPanel.hpp"
#include "wiring/ui/ShopPanel.hpp"
#include "wiring/ui/UiBuilder.hpp"
#include "wiring/ui/UiNames.hpp"
#include "wiring/ui/WheelPanel.hpp"

namespace gulpo {

using platform::Color;
using platform::GameObject;
using platform::UIText;

void MenuScreen::Build(UiBuilder& b, GameObject& menu, GameObjects& o) {
    GameObject& title = b.Node("MenuUIEpicTitleTextAnimation", menu, {0, 300, 0});
    b.Text(title, "GULPO", 230, {1, 0.85f, 0.3f, 1}, UIText::Align::Center, 10);
    AnimationStates::Add(title, {"EpicTitleAnimation"});
    // Must follow AnimationStates::Add, which registers the state under this name and supplies the
    // Animator used here without a null check.
    title.GetComponent<platform::Animator>()->Play("EpicTitleAnimation");
    o.MenuUIEpicTitleTextAnimation = title.ref();
    o.MenuUITitleText = b.Node("MenuUITitleText", menu, {0, 160, 0}).ref();
    b.Text(*o.MenuUITitleText, "Leti, žderi i ne pij previše!", 50, kUiCream);
    o.MenuUIHighScoreText = b.Node("MenuUIHighScoreText", menu, {0, 60, 0}).ref();
    b.Text(*o.MenuUIHighScoreText, "", 56, {1, 0.9f, 0.4f, 1});
    GameObject& coin = b.Node("MenuMoneyIcon", menu, {-120, -20, 0});
    b.Image(coin, "1KM1", {70, 70});
    o.MenuUIMoneyText = b.Node("MenuUIMoneyText", menu, {-70, -20, 0}).ref();
    // Left-aligned from -70, just past the coin's right edge at -85, so a longer sum grows away
    // from the coin.
    b.Text(*o.MenuUIMoneyText, "", 56, Color::White(), UIText::Align::Left);
    b.Button(UiNames::kPlayButton, menu, {0, -190, 0}, "IGRAJ!", "ui_button_green", {460, 150});
    b.Button(UiNames::kShopButton, menu, {-700, -380, 0}, "DUĆAN", "ui_button", {340, 120});
    b.Text(b.Node("WheelButtonTitle", menu, {700, -290, 0}), "KOLO SREĆE", 40, {1, 0.85f, 0.3f, 1});
    // Its caption is the timed reward's countdown.
    b.Button(UiNames::kWheelButton, menu, {700, -380, 0}, "", "ui_button", {340, 120});
    // Under the wheel and the shop, which cover it when open.
    SettingsPanel::BuildMenuButton(b, menu);
    LeaderboardLayout::BuildMenuButton(b, menu);
    DailyLayout::BuildMenuButton(b, menu);
    // The wheel and the shop stay last: a menu button added after them would be drawn over their
    // open panels.
    WheelPanel::Build(b, menu, o);
    ShopPanel::Build(b, menu, o);
}

void MenuScreen::Wire(NamedWiring& wiring, UIManager& uiManager) {
    platform::Ref<UIManager> ui = uiManager.SelfRef<UIManager>();
    wiring.OnClick(UiNames::kPlayButton, "the menu's play button", [ui] { ui->EnableUI("taptoplayui"); });
}

}  // namespace gulpo
