/*
 * Lays out the screen shown after a run and connects its two navigation buttons by name. The score
 * texts are built empty and the badge hidden; their handles, and that of the reward button, go
 * into the shared GameObjects for the code that fills and shows them.
 */
#include "wiring/ui/ResetScreen.hpp"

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

void ResetScreen::Build(UiBuilder& b, GameObject& reset, GameObjects& o) {
    b.Text(b.Node("ResetTitle", reset, {0, 390, 0}), "ODE GULPO...", 110, {1, 0.5f, 0.3f, 1});
    o.ResetUIScoreText = b.Node("ResetUIScoreText", reset, {0, 240, 0}).ref();
    b.Text(*o.ResetUIScoreText, "", 150, Color::White(), UIText::Align::Center, 8);
    o.ResetUIHighScoreText = b.Node("ResetUIHighScoreText", reset, {0, 120, 0}).ref();
    b.Text(*o.ResetUIHighScoreText, "", 56, {1, 0.9f, 0.4f, 1});
    o.ResetUINewImage = b.Node("ResetUINewImage", reset, {560, 250, 0}).ref();
    b.Image(*o.ResetUINewImage, "ui_badge", {220, 220});
    // The caption is a child of the badge, so hiding the badge takes it along. Its position is
    // relative: 130 below the badge at (560, 250) is (560, 120) on the screen.
    b.Text(b.Node("NewRecordCaption", *o.ResetUINewImage, {0, -130, 0}), "NOVI REKORD!", 44,
           {1, 0.85f, 0.2f, 1});
    o.ResetUINewImage->SetActive(false);
    b.Button(UiNames::kPlayAgainButton, reset, {-290, -110, 0}, "JOŠ JEDNOM!", "ui_button_green");
    b.Button(UiNames::kResetHomeButton, reset, {290, -110, 0}, "KUĆI");
    o.RestartUIRewardAddButton = b.Button("RestartUIRewardAddButton", reset, {0, -360, 0},
                                          "REKLAMA ZA NAGRADU", "ui_button", {520, 120})
                                     .ref();
}

void ResetScreen::Wire(NamedWiring& wiring, UIManager& uiManager) {
    platform::Ref<UIManager> ui = uiManager.SelfRef<UIManager>();
    // The same call the tap area of the screen before a run makes, so a change to TapToPlayBtn
    // affects both.
    wiring.OnClick(UiNames::kPlayAgainButton, "a new run after the run", [ui] { ui->TapToPlayBtn(); });
    wiring.OnClick(UiNames::kResetHomeButton, "the way home after the run", [ui] { ui->HomeBtn(); });
}

}  // namespace gulpo
