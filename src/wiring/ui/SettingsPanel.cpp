/*
 * Builds the settings panel and the two buttons that open it, then ties them to the settings
 * manager. Build and Wire share no handles: they meet through the names in UiNames, so both
 * buttons and the panel must exist before Wire runs. Wire first stores the found objects in the
 * manager and then adds the handlers, which call back into the manager through a handle to it.
 */
#include "wiring/ui/SettingsPanel.hpp"

#include <functional>
#include <string>

#include "platform/core/Scene.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UICheckbox.hpp"
#include "platform/ui/UIText.hpp"
#include "presentation/SettingsManager.hpp"
#include "wiring/ui/NamedWiring.hpp"
#include "wiring/ui/UiBuilder.hpp"
#include "wiring/ui/UiNames.hpp"

namespace gulpo {
namespace {

using platform::GameObject;
using platform::UIText;

// "MUZIKA   [-]  80%  [+]"
void VolumeRow(UiBuilder& p, GameObject& panel, const char* row, const char* label, float y) {
    // The names of the label, the value text and both buttons are derived from `row`, so each row
    // needs its own key; Wire rebuilds the same names from the same key.
    p.Text(p.Node(UiNames::VolumeLabel(row), panel, {-420, y, 0}), label, 52, kUiInk, UIText::Align::Left, 0);
    GameObject& down = p.Button(UiNames::VolumeDown(row), panel, {40, y, 0}, "-", "ui_button", {120, 100});
    // Built empty: Wire hands this text to the manager, which has to write the volume into it.
    p.Text(p.Node(UiNames::VolumeText(row), panel, {200, y, 0}), "", 56, kUiInk, UIText::Align::Center, 0);
    GameObject& up = p.Button(UiNames::VolumeUp(row), panel, {360, y, 0}, "+", "ui_button", {120, 100});
    // Child 0 is the caption that UiBuilder::Button creates. A button 100 high gets a caption of
    // size 40, so the lone signs are raised to 72 here.
    for (GameObject* b : {&down, &up}) b->transform().GetChild(0)->Require<UIText>().fontSize = 72;
}

}  // namespace

void SettingsPanel::BuildMenuButton(UiBuilder& p, GameObject& menu) {
    p.Button(UiNames::kMenuSettingsButton, menu, {880, 450, 0}, "POSTAVKE", "ui_button", {340, 100});
}

void SettingsPanel::Build(platform::Scene& scene, platform::SpriteLibrary& sprites, GameObject& canvas,
                          GameObject& pause) {
    UiBuilder p{scene, sprites};
    // Hangs on the pause panel and not on the settings root, so it is not affected when the root
    // is hidden below.
    p.Button(UiNames::kPauseSettingsButton, pause, {330, 290, 0}, "POSTAVKE", "ui_button", {240, 90});

    GameObject& root = p.Node(UiNames::kSettingsUI, canvas);
    // Covers the whole canvas behind the panel, so that a press beside the panel lands here and
    // not on the menu or the pause controls.
    p.Blocker("SettingsBlocker", root);
    GameObject& panel = p.Node("SettingsPanel", root);
    p.Image(panel, "ui_panel", {1100, 900});
    p.Text(p.Node("SettingsTitle", panel, {0, 360, 0}), "POSTAVKE", 96, kUiOrange, UIText::Align::Center, 8);
    VolumeRow(p, panel, UiNames::kSettingsMusicVolume, "MUZIKA", 220);
    VolumeRow(p, panel, UiNames::kSettingsEffectVolume, "EFEKTI", 95);
    p.Checkbox(UiNames::kSettingsSpeedometerCheckbox, panel, {-420, -30, 0}, "Brzinomjer");
    p.Checkbox(UiNames::kSettingsMuteCheckbox, panel, {60, -30, 0}, "Bez efekata");
    // Only where there is a window to fill: the manager hides the row elsewhere.
    p.Checkbox(UiNames::kSettingsFullScreenCheckbox, p.Node(UiNames::kSettingsFullScreenRow, panel),
               {-420, -145, 0}, "Cijeli ekran (F11)");
    p.Checkbox(UiNames::kSettingsGhostsCheckbox, panel, {60, -145, 0}, "Duh u izazovu");
    p.Button(UiNames::kSettingsCloseButton, panel, {0, -345, 0}, "NAZAD", "ui_button_green", {380, 130});
    // The panel starts hidden. Wire looks up the root and the controls under it by name in this
    // state, so the scene's lookup has to reach inactive objects too.
    root.SetActive(false);
}

void SettingsPanel::Wire(platform::Scene& scene, SettingsManager& settings) {
    NamedWiring wiring{scene};
    // The handles are stored before the handlers are added, because the `box` calls at the end
    // read the checkbox fields filled here. A name that is not found leaves its field empty, with
    // an error line.
    settings.SettingsUI = wiring.Find(UiNames::kSettingsUI, "the settings panel");
    settings.MusicVolumeText =
        wiring.Find(UiNames::VolumeText(UiNames::kSettingsMusicVolume), "the music volume");
    settings.EffectVolumeText =
        wiring.Find(UiNames::VolumeText(UiNames::kSettingsEffectVolume), "the effects volume");
    settings.SpeedometerCheckbox =
        wiring.Find(UiNames::kSettingsSpeedometerCheckbox, "the speedometer setting");
    settings.MuteCheckbox = wiring.Find(UiNames::kSettingsMuteCheckbox, "the effects setting");
    settings.FullScreenCheckbox =
        wiring.Find(UiNames::kSettingsFullScreenCheckbox, "the full-screen setting");
    settings.GhostsCheckbox = wiring.Find(UiNames::kSettingsGhostsCheckbox, "the ghost setting");
    settings.FullScreenRow = wiring.Find(UiNames::kSettingsFullScreenRow, "the full-screen row");

    // Captured by value in each handler below, since the handlers stay in the controls after Wire
    // returns.
    platform::Ref<SettingsManager> s = settings.SelfRef<SettingsManager>();
    wiring.OnClick(UiNames::kMenuSettingsButton, "opening the settings from the menu",
                   [s] { s->OpenSettings(); });
    wiring.OnClick(UiNames::kPauseSettingsButton, "opening the settings from the pause",
                   [s] { s->OpenSettings(); });
    wiring.OnClick(UiNames::kSettingsCloseButton, "closing the settings", [s] { s->CloseSettings(); });
    const char* music = UiNames::kSettingsMusicVolume;
    const char* effects = UiNames::kSettingsEffectVolume;
    // At their end of the scale − and + are dimmed and say they can go no further.
    auto step = [&](const std::string& name, const char* purpose, std::function<void()> fn, bool up) {
        // Looked up once here, so the same handle serves both handler lists and is returned for
        // the manager to keep.
        platform::Ref<GameObject> o = wiring.Find(name, purpose);
        if (!o) return o;
        wiring.OnClick(o.Get(), name, purpose, std::move(fn));
        // OnAnyPress does not fit, as it puts one handler in both lists, while here a click
        // changes the volume and a refused press explains the limit. The lambda lists `s` and `up`
        // by value because `step` and its arguments are gone by the time of a press.
        if (auto* b = o->GetComponent<platform::UIButton>()) b->onRefused.push_back([s, up] { s->SayVolumeLimit(up); });
        return o;
    };
    // The last argument tells SayVolumeLimit which end was reached: false for the − buttons, true
    // for the + buttons.
    settings.MusicDown = step(UiNames::VolumeDown(music), "the music volume", [s] { s->MusicVolumeDown(); }, false);
    settings.MusicUp = step(UiNames::VolumeUp(music), "the music volume", [s] { s->MusicVolumeUp(); }, true);
    settings.EffectDown =
        step(UiNames::VolumeDown(effects), "the effects volume", [s] { s->EffectVolumeDown(); }, false);
    settings.EffectUp = step(UiNames::VolumeUp(effects), "the effects volume", [s] { s->EffectVolumeUp(); }, true);
    // A checkbox already missing was said when it was looked up.
    auto box = [&](const platform::Ref<GameObject>& o, const char* name, const char* purpose,
                   std::function<void()> fn) {
        // The object comes from the stored field; `name` and `purpose` serve only the error line
        // for an object without a checkbox.
        if (o) wiring.OnChange(o.Get(), name, purpose, std::move(fn));
    };
    box(settings.SpeedometerCheckbox, UiNames::kSettingsSpeedometerCheckbox, "the speedometer setting",
        [s] { s->SpeedometerCheckBoxClicked(); });
    box(settings.MuteCheckbox, UiNames::kSettingsMuteCheckbox, "the effects setting",
        [s] { s->SoundEffectCheckBoxClicked(); });
    box(settings.FullScreenCheckbox, UiNames::kSettingsFullScreenCheckbox, "the full-screen setting",
        [s] { s->FullScreenCheckBoxClicked(); });
    box(settings.GhostsCheckbox, UiNames::kSettingsGhostsCheckbox, "the ghost setting",
        [s] { s->GhostsCheckBoxClicked(); });
}

}  // namespace gulpo
