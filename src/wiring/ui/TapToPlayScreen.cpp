/*
 * Builds the screen before a run, where a press anywhere starts it, and connects that press to the
 * UI manager. The press area is found by name in Wire, so Build has to come first.
 */
#include "wiring/ui/TapToPlayScreen.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/input/InputDevices.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UIText.hpp"
#include "presentation/UIManager.hpp"
#include "wiring/ui/NamedWiring.hpp"
#include "wiring/ui/UiBuilder.hpp"
#include "wiring/ui/UiNames.hpp"

namespace gulpo {

using platform::Color;
using platform::GameObject;
using platform::UIText;

void TapToPlayScreen::Build(UiBuilder& b, GameObject& tap) {
    GameObject& area = b.Node(UiNames::kTapArea, tap);
    // A button without an image: it is invisible and takes presses over the whole canvas.
    area.AddComponent<platform::UIButton>().size = kUiWholeCanvas;
    // A computer's player holds the mouse button or Space; a phone's, a finger.
    const bool desk = platform::InputDevices::HasMouseAndKeyboard();
    // The longer desktop line gets size 84 in place of 100. The device check is made once, during
    // Build, so the wording stays the same if a mouse is connected later.
    b.Text(b.Node("TapTitle", tap, {0, 120, 0}), desk ? "DRŽI PRST, MIŠ ILI SPACE DA LETIŠ!" : "DRŽI PRST DA LETIŠ!",
           desk ? 84 : 100, Color::White(), UIText::Align::Center, 8);
    b.Text(b.Node("TapHint", tap, {0, 0, 0}), "Pusti i Gulpo pada. Jedi, skupljaj pare, ne pij!", 52,
           kUiCream);
    b.Text(b.Node("TapGo", tap, {0, -160, 0}), desk ? "TAPNI, KLIKNI ILI SPACE ZA START" : "TAPNI ZA START", 70,
           {1, 0.85f, 0.3f, 1});
}

void TapToPlayScreen::Wire(NamedWiring& wiring, UIManager& uiManager) {
    platform::Ref<UIManager> ui = uiManager.SelfRef<UIManager>();
    wiring.OnClick(UiNames::kTapArea, "starting the run", [ui] { ui->TapToPlayBtn(); });
}

}  // namespace gulpo
