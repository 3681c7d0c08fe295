/*
 * Lays out the pause panel and connects its controls to the UI manager. Build leaves handles to
 * the reset and home buttons and to both checkboxes in the shared GameObjects, and Wire reads them
 * back from there, so Build has to run first. The resume button has no such handle and is found by
 * its name instead.
 */
#include "wiring/ui/PausePanel.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UIText.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "wiring/ui/NamedWiring.hpp"
#include "wiring/ui/UiBuilder.hpp"
#include "wiring/ui/UiNames.hpp"

namespace gulpo {

using platform::Color;
using platform::GameObject;
using platform::UIText;

void PausePanel::Build(UiBuilder& b, GameObject& pause, GameObjects& o) {
    // This node carries just the backdrop. The title and the controls are its siblings under
    // `pause`, so moving or hiding it leaves them as they are.
    GameObject& panel = b.Node("PausePanel", pause);
    b.Image(panel, "ui_panel", {1000, 760});
    b.Text(b.Node("PauseTitle", pause, {0, 290, 0}), "PAUZA", 110, {1, 0.6f, 0.2f, 1}, UIText::Align::Center,
           8);
    b.Button(UiNames::kResumeButton, pause, {0, 130, 0}, "NASTAVI", "ui_button_green");
    o.PauseUIResetButtom =
        b.Button("PauseUIResetButtom", pause, {-230, -60, 0}, "ISPOČETKA", "ui_button", {380, 130}).ref();
    o.PauseUIHomeButton =
        b.Button("PauseUIHomeButton", pause, {230, -60, 0}, "KUĆI", "ui_button", {380, 130}).ref();
    // The last argument is the box's starting state: the speedometer is ticked, "Bez efekata" is
    // not. The label is placed 70 right of its box, here at x -310, and has to end before the
    // second box at x 60.
    o.PauseUISpeedomterCheckbox =
        b.Checkbox("PauseUISpeedomterCheckbox", pause, {-380, -230, 0}, "Brzinomjer", true).ref();
    o.PauseUIMuteCheckbox =
        b.Checkbox("PauseUIMuteCheckbox", pause, {60, -230, 0}, "Bez efekata", false).ref();
}

void PausePanel::Wire(NamedWiring& wiring, GameObjects& o, UIManager& uiManager) {
    // The handlers outlive this call in the controls' lists, so they capture this handle by value
    // and not the reference parameter.
    platform::Ref<UIManager> ui = uiManager.SelfRef<UIManager>();
    wiring.OnClick(UiNames::kResumeButton, "resuming the run", [ui] { ui->PauseBtn(); });
    wiring.OnClick(o.PauseUIResetButtom.Get(), "PauseUIResetButtom", "a new run from the pause",
                   [ui] { ui->StartPlaying(); });
    wiring.OnClick(o.PauseUIHomeButton.Get(), "PauseUIHomeButton", "the way home from the pause",
                   [ui] { ui->HomeBtn(); });
    // Off while a car or a power mode runs: a press says so instead of nothing.
    auto wait = [ui] { ui->SayWhyNotNow(); };
    wiring.OnRefused(o.PauseUIResetButtom.Get(), "PauseUIResetButtom", "why no new run now", wait);
    wiring.OnRefused(o.PauseUIHomeButton.Get(), "PauseUIHomeButton", "why no way home now", wait);
    wiring.OnChange(o.PauseUISpeedomterCheckbox.Get(), "PauseUISpeedomterCheckbox", "the speedometer switch",
                    [ui] { ui->PauseUISpeedmoterCheckBoxClicked(); });
    wiring.OnChange(o.PauseUIMuteCheckbox.Get(), "PauseUIMuteCheckbox", "the effects switch",
                    [ui] { ui->PauseUISoundEffectCheckBoxClicked(); });
}

}  // namespace gulpo
