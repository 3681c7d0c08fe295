/*
 * Lays out the leaderboard panel and, in a separate step, connects it to the LeaderboardPanel
 * component. The two steps are linked by object names, so Wire must run after Build, and a name
 * changed in one has to change in the other.
 */
#include "scene/LeaderboardLayout.hpp"

#include <functional>
#include <string>

#include "meta/LeaderboardPanel.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UIText.hpp"
#include "scene/UiBuilder.hpp"

namespace gulpo {

using platform::GameObject;
using platform::UIText;

void LeaderboardLayout::Build(platform::Scene& scene, platform::SpriteLibrary& sprites, GameObject& canvas,
                              GameObject& menu) {
    UiBuilder p{scene, sprites};
    p.Button("MenuLeaderboardButton", menu, {-880, 450, 0}, "RANG LISTA", "ui_button", {340, 100});

    GameObject& root = p.Node("LeaderboardUI", canvas);
    // Takes every press over the screen below, so nothing there reacts while it is open.
    p.Node("LeaderboardBlocker", root).AddComponent<platform::UIButton>().size = {2220, 1080};
    GameObject& panel = p.Node("LeaderboardPanel", root);
    p.Image(panel, "ui_panel", {1300, 1000});
    p.Text(p.Node("LeaderboardTitle", panel, {0, 410, 0}), "RANG LISTA", 96, kUiOrange, UIText::Align::Center,
           8);
    // Rows go down by 56: row 0 is at 300, row 9 at -204, and an eleventh at -260 would run into
    // LeaderboardMe at -270.
    for (int i = 0; i < kRows; ++i)
        p.Text(p.Node("LeaderboardRow" + std::to_string(i), panel, {-520, 300 - 56.0f * float(i), 0}), "", 46,
               kUiInk, UIText::Align::Left, 0);
    p.Text(p.Node("LeaderboardMe", panel, {0, -270, 0}), "", 48, kUiInk, UIText::Align::Center, 0);
    p.Text(p.Node("LeaderboardStatus", panel, {0, -330, 0}), "", 40, kUiOrange, UIText::Align::Center, 0);
    p.Button("LeaderboardRenameButton", panel, {-250, -420, 0}, "NOVO IME", "ui_button", {380, 120});
    p.Button("LeaderboardCloseButton", panel, {250, -420, 0}, "NAZAD", "ui_button_green", {380, 120});
    root.SetActive(false);
}

void LeaderboardLayout::Wire(platform::Scene& scene, LeaderboardPanel& board) {
    auto named = [&](const std::string& name) {
        GameObject* o = scene.FindByName(name);
        // A missing object is logged and yields an empty Ref, so the rest is still wired and
        // RowTexts keeps one entry per row.
        if (!o) platform::Log::Error("Leaderboard panel: no object named " + name);
        return o ? o->ref() : platform::Ref<GameObject>();
    };
    board.Panel = named("LeaderboardUI");
    // Cleared first, so wiring again refills the rows instead of doubling them.
    board.RowTexts.clear();
    for (int i = 0; i < kRows; ++i) board.RowTexts.push_back(named("LeaderboardRow" + std::to_string(i)));
    board.MeText = named("LeaderboardMe");
    board.StatusText = named("LeaderboardStatus");
    // The click handlers outlive this call, so they capture a Ref by value and not the board
    // parameter.
    platform::Ref<LeaderboardPanel> b = board.SelfRef<LeaderboardPanel>();
    auto button = [&](const char* name, std::function<void()> fn) {
        platform::Ref<GameObject> o = named(name);
        // The handler joins those already on the button; without a UIButton nothing is added.
        if (auto* btn = o ? o->GetComponent<platform::UIButton>() : nullptr)
            btn->onClick.push_back(std::move(fn));
    };
    button("MenuLeaderboardButton", [b] { b->OpenPanel(); });
    button("LeaderboardCloseButton", [b] { b->ClosePanel(); });
    button("LeaderboardRenameButton", [b] { b->NewName(); });
}

}  // namespace gulpo
