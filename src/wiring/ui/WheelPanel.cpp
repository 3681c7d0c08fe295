/*
 * Builds the fortune wheel's panel under the menu and later ties it to the two managers behind it.
 * Build leaves names on the nodes and Wire finds the controls by those names, so Wire needs the
 * finished tree, the menu's own wheel button included. Both rest on one section numbering, shared
 * by the prize names, the labels and the angles.
 */
#include "wiring/ui/WheelPanel.hpp"

#include <cmath>
#include <iterator>
#include <string>

#include "meta/SpiningManager.hpp"
#include "meta/TimedReward.hpp"
#include "platform/core/DeterministicMath.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UIText.hpp"
#include "state/GameObjects.hpp"
#include "wiring/AnimationStates.hpp"
#include "wiring/ui/NamedWiring.hpp"
#include "wiring/ui/UiBuilder.hpp"
#include "wiring/ui/UiNames.hpp"

namespace gulpo {
namespace {

using platform::Color;
using platform::GameObject;
using platform::UIText;

// Section j (its prize under the pointer when the wheel has turned j sections) sits at
// 90 - 45 j degrees on the wheel.
const char* const kWheelPrizes[8] = {"100", "5x", "250", "extra zivot", "500", "50", "1000", "300"};
// What the player reads, entry for entry beside kWheelPrizes: a change of order in one table needs
// the same change in the other.
const char* const kWheelLabels[8] = {"100 KM", "5X",    "250 KM",   "+1 ŽIVOT",
                                     "500 KM", "50 KM", "1.000 KM", "300 KM"};

}  // namespace

void WheelPanel::Build(UiBuilder& b, GameObject& menu, GameObjects& o) {
    // UiLayout's Overlays looks this name up as a plain literal; if the two differ, the info
    // message silently gets no spot on this panel.
    GameObject& panel = b.Node("MenuUIWhellOfFortune", menu);
    o.MenuUIWhellOfFortune = panel.ref();
    b.Blocker("WheelBlocker", panel);
    b.Image(b.Node("WheelPanel", panel), "ui_panel", {1500, 1040});
    b.Text(b.Node("WheelTitle", panel, {0, 435, 0}), "KOLO SREĆE", 84, {1, 0.6f, 0.2f, 1},
           UIText::Align::Center, 8);
    GameObject& wheel = b.Node(UiNames::kWheel, panel, {-180, -50, 0});
    b.Image(wheel, "ui_wheel", {700, 700});
    for (int j = 0; j < 8; ++j) {
        // Clockwise from the top: j = 0 gives 90 degrees, j = 2 gives 0, the right-hand side.
        float a = (90.0f - 45.0f * float(j)) * 3.14159265f / 180.0f;
        GameObject& label = b.Node(("WheelLabel" + std::to_string(j)).c_str(), wheel,
                                   {225 * platform::Cos(a), 225 * platform::Sin(a), 0});
        // Comes to -45 j, so a label's top points away from the hub: label 2, on the right, is
        // turned by -90.
        label.transform().SetLocalRotation(90.0f - 45.0f * float(j) - 90.0f);
        b.Text(label, kWheelLabels[j], 36, Color::White(), UIText::Align::Center, 5);
    }
    // Centred over the wheel: the rim's top is at -50 + 350 = 300 and the pointer reaches down to
    // 335 - 50 = 285, overlapping it by 15.
    b.Image(b.Node("WheelPointer", panel, {-180, 335, 0}), "ui_pointer", {80, 100});
    o.MenuUIWheelOfFortuneWinningText = b.Node("MenuUIWheelOfFortuneWinningText", panel, {500, 360, 0}).ref();
    b.Text(*o.MenuUIWheelOfFortuneWinningText, "", 56, {1, 0.6f, 0.2f, 1}, UIText::Align::Center, 6);
    AnimationStates::Add(*o.MenuUIWheelOfFortuneWinningText, {"WinningTextAnimation"});
    b.Button(UiNames::kWheelSpinButton, panel, {500, 250, 0}, "ZAVRTI!", "ui_button_green", {380, 130});
    b.Button(UiNames::kWheelCloseButton, panel, {500, 110, 0}, "ZATVORI", "ui_button", {380, 130});
    // The chances of the next spin, written by the wheel itself: a line each, under the buttons
    // and over the info message's line.
    b.Text(b.Node(UiNames::kWheelOddsText, panel, {500, -185, 0}), "", 36, kUiInk, UIText::Align::Center, 0);
    panel.SetActive(false);
}

void WheelPanel::Wire(NamedWiring& wiring, TimedReward& timed, SpiningManager& wheel) {
    if (platform::Ref<GameObject> button = wiring.Find(UiNames::kWheelButton, "the timed reward's button")) {
        timed.Button = button;
        // Relies on the caption being the button's first child.
        if (GameObject* caption = button->transform().GetChild(0)) timed.Text = caption->ref();
    }
    // Must equal the length of both tables and the eight 45-degree steps in Build.
    wheel.section = 8;
    wheel.PrizeName.assign(std::begin(kWheelPrizes), std::end(kWheelPrizes));
    wheel.OddsText = wiring.Find(UiNames::kWheelOddsText, "the wheel's odds");
    // The handlers outlive this call, so they hold copies of these handles, not the reference
    // parameters.
    platform::Ref<TimedReward> t = timed.SelfRef<TimedReward>();
    platform::Ref<SpiningManager> w = wheel.SelfRef<SpiningManager>();
    wiring.OnClick(UiNames::kWheelButton, "opening the wheel", [t] { t->Open(); });
    wheel.SpinButton = wiring.OnAnyPress(UiNames::kWheelSpinButton, "the wheel's spin", [w] { w->StartSpinning(); });
    wheel.CloseButton = wiring.OnAnyPress(UiNames::kWheelCloseButton, "closing the wheel", [w] { w->Close(); });
}

}  // namespace gulpo
