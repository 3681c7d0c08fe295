/*
 * Lays out the leaderboard panel, its board tabs and the controls shown over a watched run, then
 * connects them to LeaderboardPanel and RunWatch. Build creates both overlays hidden, and the
 * wiring methods find their nodes again through UiNames, so Build comes first. Row and tab indices
 * are the link between the two halves: the number that names a node also picks its place in the
 * panel's lists. WireWatch joins the two objects through a callback, so a press on a row can start
 * a replay.
 */
#include "wiring/ui/LeaderboardLayout.hpp"

#include <functional>
#include <string>

#include "meta/LeaderboardPanel.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UIText.hpp"
#include "wiring/RunWatch.hpp"
#include "wiring/ui/NamedWiring.hpp"
#include "wiring/ui/UiBuilder.hpp"
#include "wiring/ui/UiNames.hpp"

namespace gulpo {

using platform::GameObject;
using platform::UIText;

void LeaderboardLayout::BuildMenuButton(UiBuilder& p, GameObject& menu) {
    p.Button(UiNames::kMenuLeaderboardButton, menu, {-880, 450, 0}, "RANG LISTA", "ui_button", {340, 100});
}

void LeaderboardLayout::Build(platform::Scene& scene, platform::SpriteLibrary& sprites, GameObject& canvas) {
    UiBuilder p{scene, sprites};
    GameObject& root = p.Node(UiNames::kLeaderboardUI, canvas);
    p.Blocker("LeaderboardBlocker", root);
    GameObject& panel = p.Node("LeaderboardPanel", root);
    p.Image(panel, "ui_panel", {1300, 1000});
    p.Text(p.Node("LeaderboardTitle", panel, {0, 410, 0}), "RANG LISTA", 96, kUiOrange, UIText::Align::Center,
           8);
    for (int i = 0; i < kRows; ++i) {
        // Rows run from 305 down to 305 - 9 * 54 = -181, which leaves room for the player's own
        // line at -240. The step of 54 also keeps the 50-high GLEDAJ buttons 4 apart, so a larger
        // kRows or button needs these numbers changed together.
        const float y = 305 - 54.0f * float(i);
        // Rows start near the rim on the left, so the longest leaves GLEDAJ its room.
        p.Text(p.Node(UiNames::LeaderboardRow(i), panel, {-570, y, 0}), "", 46, kUiInk, UIText::Align::Left, 0);
        // GLEDAJ at the row's end, inside the rim; the caption larger than a button this low
        // would make it, so it reads.
        GameObject& watch = p.Button(UiNames::LeaderboardWatch(i), panel, {525, y + 2, 0}, "GLEDAJ", "ui_button_green",
                                     {150, 50});
        // The caption is a child node made by Button, so it is found by its UIText component and
        // not by name or position.
        for (int c = 0; c < watch.transform().childCount(); ++c)
            if (auto* t = watch.transform().GetChild(c)->GetComponent<UIText>()) {
                t->fontSize = 36;
                t->outline = 3;
                watch.transform().GetChild(c)->transform().SetLocalPosition({0, 2, 0});
            }
        // Hidden until the panel has a row to offer it for; an empty row has no run to watch.
        watch.SetActive(false);
    }
    p.Text(p.Node(UiNames::kLeaderboardMe, panel, {0, -240, 0}), "", 48, kUiInk, UIText::Align::Center, 0);
    p.Text(p.Node(UiNames::kLeaderboardStatus, panel, {0, -292, 0}), "", 40, kUiOrange, UIText::Align::Center,
           0);
    // Inside the panel's rim.
    p.Button(UiNames::kLeaderboardRenameButton, panel, {-250, -378, 0}, "NOVO IME", "ui_button", {380, 120});
    p.Button(UiNames::kLeaderboardCloseButton, panel, {250, -378, 0}, "NAZAD", "ui_button_green", {380, 120});
    // The boards as tabs, in a column left of the panel, over the dimmed menu.
    const char* tabs[] = {"SVI", "SEDMICA", "DANAS"};
    // The order must match LeaderboardPanel::kBoards, since Wire pairs tab i with kBoards[i]. The
    // tabs stand at 200, 50 and -100.
    for (int i = 0; i < 3; ++i)
        p.Button(UiNames::LeaderboardTab(i), root, {-880, 200 - 150.0f * float(i), 0}, tabs[i], "ui_button",
                 {340, 120});
    root.SetActive(false);

    // Over a watched run, above everything: a clear blocker that takes every press, so nothing
    // of the player's reaches the run, and the watch's own controls.
    GameObject& over = p.Node(UiNames::kWatchUI, canvas);
    // The blocker sits on the overlay's own node and the controls are its children, so they lie
    // over it and still get their presses.
    over.AddComponent<platform::UIButton>().size = kUiWholeCanvas;
    // Top right, between the score and the lives: the HP bar stays in sight on the left.
    p.Button(UiNames::kWatchBackButton, over, {370, 440, 0}, "NAZAD", "ui_button_green", {300, 110});
    // Spans 550 to 750: 30 clear of NAZAD, which ends at 520, and 30 short of the lives' region,
    // which GameScreen starts at 780.
    p.Button(UiNames::kWatchSpeedButton, over, {650, 440, 0}, "1X", "ui_button", {200, 110});
    p.Text(p.Node(UiNames::kWatchNote, over, {0, 300, 0}), "", 48, kUiCream, UIText::Align::Center, 4);
    over.SetActive(false);
}

void LeaderboardLayout::Wire(platform::Scene& scene, LeaderboardPanel& board) {
    NamedWiring wiring{scene};
    board.Panel = wiring.Find(UiNames::kLeaderboardUI, "the leaderboard panel");
    // Emptied before refilling so that entry i stays row i even if the panel is wired again; the
    // tabs and watch buttons are treated the same way.
    board.RowTexts.clear();
    for (int i = 0; i < kRows; ++i)
        board.RowTexts.push_back(wiring.Find(UiNames::LeaderboardRow(i), "a row of the leaderboard"));
    board.MeText = wiring.Find(UiNames::kLeaderboardMe, "the player's own place");
    board.StatusText = wiring.Find(UiNames::kLeaderboardStatus, "the leaderboard's status");
    platform::Ref<LeaderboardPanel> b = board.SelfRef<LeaderboardPanel>();
    board.Tabs.clear();
    for (int i = 0; i < 3; ++i) {
        board.Tabs.push_back(wiring.Find(UiNames::LeaderboardTab(i), "a tab of the leaderboard"));
        // Copied into the handler by value, because the handler outlives this loop.
        std::string which = LeaderboardPanel::kBoards[i];
        wiring.OnClick(UiNames::LeaderboardTab(i), "a board of the leaderboard", [b, which] { b->ShowTab(which); });
    }
    wiring.OnClick(UiNames::kMenuLeaderboardButton, "opening the leaderboard", [b] { b->OpenPanel(); });
    wiring.OnClick(UiNames::kLeaderboardCloseButton, "closing the leaderboard", [b] { b->ClosePanel(); });
    board.WatchButtons.clear();
    for (int i = 0; i < kRows; ++i) {
        board.WatchButtons.push_back(wiring.Find(UiNames::LeaderboardWatch(i), "watching a row's run"));
        // The row's index is captured by value, so each button keeps its own row. It matches the
        // order of RowTexts and WatchButtons.
        wiring.OnClick(UiNames::LeaderboardWatch(i), "watching a row's run", [b, i] { b->WatchRow(size_t(i)); });
    }
    board.RenameButton = wiring.Find(UiNames::kLeaderboardRenameButton, "a new leaderboard name");
    // The button carries two handlers, one for an accepted press and one for a refused press,
    // which explains why a new name can't be had offline. Both need the object itself, hence the
    // check.
    if (board.RenameButton) {
        wiring.OnClick(board.RenameButton.Get(), UiNames::kLeaderboardRenameButton, "a new leaderboard name",
                       [b] { b->NewName(); });
        wiring.OnRefused(board.RenameButton.Get(), UiNames::kLeaderboardRenameButton, "why no new name offline",
                         [b] { b->SayNoRenameOffline(); });
    }
}

void LeaderboardLayout::WireWatch(platform::Scene& scene, RunWatch& watch, LeaderboardPanel& board) {
    NamedWiring wiring{scene};
    watch.Overlay = wiring.Find(UiNames::kWatchUI, "the watched run's controls");
    watch.SpeedButton = wiring.Find(UiNames::kWatchSpeedButton, "the watched run's speed");
    watch.NoteText = wiring.Find(UiNames::kWatchNote, "whose run is watched");
    platform::Ref<RunWatch> w = watch.SelfRef<RunWatch>();
    wiring.OnClick(UiNames::kWatchBackButton, "leaving a watched run", [w] { w->Leave(); });
    wiring.OnClick(UiNames::kWatchSpeedButton, "the watched run's speed", [w] { w->NextSpeed(); });
    // The panel gets a plain callback and needs no knowledge of RunWatch. The reference is tested
    // at the time of the call, so the callback does nothing once the watch is gone.
    board.Watch = [w](const std::string& run, int64_t score, const std::string& name) {
        if (w) w->Watch(run, score, name);
    };
}

}  // namespace gulpo
