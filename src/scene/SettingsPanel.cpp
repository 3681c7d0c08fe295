/*
 * Builds the settings panel out of named nodes and later connects those nodes to the manager that
 * runs it. The names are the only link between the two steps: the building functions create the
 * objects, and Wire looks them up in the scene by the same strings. Both building functions
 * therefore have to run before Wire, and a node renamed in one place must be renamed in the other.
 */
#include "scene/SettingsPanel.hpp"

#include <functional>
#include <string>

#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UICheckbox.hpp"
#include "platform/ui/UIText.hpp"
#include "presentation/SettingsManager.hpp"
#include "scene/UiBuilder.hpp"

namespace gulpo {
namespace {

using platform::GameObject;
using platform::UIText;

// "MUZIKA   [-]  80%  [+]"
void VolumeRow(UiBuilder& p, GameObject& panel, const std::string& prefix, const char* label, float y) {
    // The prefix makes the names that Wire looks for: "SettingsMusicVolume" gives
    // SettingsMusicVolumeDown, SettingsMusicVolumeText and SettingsMusicVolumeUp. The text in the
    // middle starts empty and is handed to the manager there.
    p.Text(p.Node(prefix + "Label", panel, {-420, y, 0}), label, 52, kUiInk, UIText::Align::Left, 0);
    GameObject& down = p.Button(prefix + "Down", panel, {40, y, 0}, "-", "ui_button", {120, 100});
    p.Text(p.Node(prefix + "Text", panel, {200, y, 0}), "", 56, kUiInk, UIText::Align::Center, 0);
    GameObject& up = p.Button(prefix + "Up", panel, {360, y, 0}, "+", "ui_button", {120, 100});
    // Relies on the builder making a button's label its first child; the signs are enlarged there.
    for (GameObject* b : {&down, &up}) b->transform().GetChild(0)->Require<UIText>().fontSize = 72;
}

}  // namespace

// Makes only the button. It does nothing when pressed until Wire has given it a handler.
void SettingsPanel::BuildMenuButton(platform::Scene& scene, platform::SpriteLibrary& sprites,
                                    GameObject& menu) {
    UiBuilder p{scene, sprites};
    p.Button("MenuSettingsButton", menu, {880, 450, 0}, "POSTAVKE", "ui_button", {340, 100});
}

void SettingsPanel::Build(platform::Scene& scene, platform::SpriteLibrary& sprites, GameObject& canvas,
                          GameObject& pause) {
    UiBuilder p{scene, sprites};
    p.Button("PauseSettingsButton", pause, {330, 290, 0}, "POSTAVKE", "ui_button", {240, 90});

    // The blocker and the panel both hang under this root, so one SetActive shows or hides them
    // together.
    GameObject& root = p.Node("SettingsUI", canvas);
    // Takes every press over the screen below, so nothing there reacts while it is open.
    p.Node("SettingsBlocker", root).AddComponent<platform::UIButton>().size = {2220, 1080};
    GameObject& panel = p.Node("SettingsPanel", root);
    p.Image(panel, "ui_panel", {1100, 900});
    p.Text(p.Node("SettingsTitle", panel, {0, 360, 0}), "POSTAVKE", 96, kUiOrange, UIText::Align::Center, 8);
    VolumeRow(p, panel, "SettingsMusicVolume", "MUZIKA", 210);
    VolumeRow(p, panel, "SettingsEffectVolume", "EFEKTI", 80);
    p.Checkbox("SettingsSpeedometerCheckbox", panel, {-420, -50, 0}, "Brzinomjer");
    p.Checkbox("SettingsMuteCheckbox", panel, {60, -50, 0}, "Bez efekata");
    // Only where there is a window to fill: the manager hides the row elsewhere.
    p.Checkbox("SettingsFullScreenCheckbox", p.Node("SettingsFullScreenRow", panel), {-420, -180, 0},
               "Cijeli ekran (F11)");
    p.Button("SettingsCloseButton", panel, {0, -340, 0}, "NAZAD", "ui_button_green", {380, 130});
    // The panel starts hidden, so the lookup by name in Wire has to find inactive objects as well.
    root.SetActive(false);
}

void SettingsPanel::Wire(platform::Scene& scene, SettingsManager& settings) {
    // A missing node is logged and gives an empty reference, so the rest of the panel is still
    // connected.
    auto named = [&](const char* name) {
        GameObject* o = scene.FindByName(name);
        if (!o) platform::Log::Error(std::string("Settings panel: no object named ") + name);
        return o ? o->ref() : platform::Ref<GameObject>();
    };
    settings.SettingsUI = named("SettingsUI");
    settings.MusicVolumeText = named("SettingsMusicVolumeText");
    settings.EffectVolumeText = named("SettingsEffectVolumeText");
    settings.SpeedometerCheckbox = named("SettingsSpeedometerCheckbox");
    settings.MuteCheckbox = named("SettingsMuteCheckbox");
    settings.FullScreenCheckbox = named("SettingsFullScreenCheckbox");
    settings.FullScreenRow = named("SettingsFullScreenRow");

    // The handlers outlive this call, so they capture a reference object by value and not the
    // `settings` parameter.
    platform::Ref<SettingsManager> s = settings.SelfRef<SettingsManager>();
    // Handlers are added to the button's list, not put in place of older ones. Wiring the same
    // scene twice would make one press of "+" call MusicVolumeUp twice.
    auto button = [&](const char* name, std::function<void()> fn) {
        platform::Ref<GameObject> o = named(name);
        if (auto* b = o ? o->GetComponent<platform::UIButton>() : nullptr)
            b->onClick.push_back(std::move(fn));
    };
    // Takes the reference already found above instead of a name, so a missing checkbox is not
    // looked up and logged a second time.
    auto box = [&](const platform::Ref<GameObject>& o, std::function<void()> fn) {
        if (auto* b = o ? o->GetComponent<platform::UICheckbox>() : nullptr)
            b->onValueChanged.push_back(std::move(fn));
    };
    button("MenuSettingsButton", [s] { s->OpenSettings(); });
    button("PauseSettingsButton", [s] { s->OpenSettings(); });
    button("SettingsCloseButton", [s] { s->CloseSettings(); });
    button("SettingsMusicVolumeDown", [s] { s->MusicVolumeDown(); });
    button("SettingsMusicVolumeUp", [s] { s->MusicVolumeUp(); });
    button("SettingsEffectVolumeDown", [s] { s->EffectVolumeDown(); });
    button("SettingsEffectVolumeUp", [s] { s->EffectVolumeUp(); });
    box(settings.SpeedometerCheckbox, [s] { s->SpeedometerCheckBoxClicked(); });
    box(settings.MuteCheckbox, [s] { s->SoundEffectCheckBoxClicked(); });
    box(settings.FullScreenCheckbox, [s] { s->FullScreenCheckBoxClicked(); });
}

}  // namespace gulpo
