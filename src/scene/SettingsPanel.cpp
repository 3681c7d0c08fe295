#include "scene/SettingsPanel.hpp"

#include <functional>
#include <string>

#include "platform/Log.hpp"
#include "platform/Scene.hpp"
#include "platform/SpriteLibrary.hpp"
#include "platform/UIButton.hpp"
#include "platform/UICheckbox.hpp"
#include "platform/UIImage.hpp"
#include "platform/UIText.hpp"
#include "presentation/SettingsManager.hpp"

namespace gulpo {
namespace {

using platform::Color;
using platform::GameObject;
using platform::UIText;
using platform::Vec2;
using platform::Vec3;

const Color kInk{0.17f, 0.11f, 0.08f, 1};
const Color kCream{1, 0.95f, 0.84f, 1};
const Color kOrange{1, 0.6f, 0.2f, 1};

struct Parts {
    platform::Scene& scene;
    platform::SpriteLibrary& sprites;

    GameObject& Node(const char* name, GameObject& parent, Vec3 at = {}) {
        GameObject& o = scene.CreateObject(name, &parent);
        o.transform().SetLocalPosition(at);
        return o;
    }
    UIText& Text(GameObject& o, const std::string& text, float size, Color color,
                 UIText::Align align = UIText::Align::Center, float outline = 0) {
        auto& t = o.AddComponent<UIText>();
        t.text = text;
        t.fontSize = size;
        t.color = color;
        t.align = align;
        t.outline = outline;
        return t;
    }
    void Image(GameObject& o, const char* sprite, Vec2 size) {
        auto& img = o.AddComponent<platform::UIImage>();
        img.sprite = sprites.Get(sprite);
        img.size = size;
    }
    GameObject& Button(const char* name, GameObject& parent, Vec3 at, const std::string& caption, Vec2 size,
                       const char* art = "ui_button") {
        GameObject& b = Node(name, parent, at);
        Image(b, art, size);
        b.AddComponent<platform::UIButton>().size = size;
        Text(Node("Caption", b, {0, 4, 0}), caption, size.y * 0.42f, kCream, UIText::Align::Center, 4);
        return b;
    }
    GameObject& Checkbox(const char* name, GameObject& parent, Vec3 at, const std::string& label) {
        GameObject& box = Node(name, parent, at);
        auto& c = box.AddComponent<platform::UICheckbox>();
        c.size = {90, 90};
        Text(Node("Label", parent, {at.x + 70, at.y, 0}), label, 46, kInk, UIText::Align::Left);
        return box;
    }
    // "MUZIKA   [-]  80%  [+]"
    void VolumeRow(GameObject& panel, const char* prefix, const char* label, float y) {
        Text(Node((std::string(prefix) + "Label").c_str(), panel, {-420, y, 0}), label, 52, kInk,
             UIText::Align::Left);
        GameObject& down = Button((std::string(prefix) + "Down").c_str(), panel, {40, y, 0}, "-", {120, 100});
        Text(Node((std::string(prefix) + "Text").c_str(), panel, {200, y, 0}), "", 56, kInk);
        GameObject& up = Button((std::string(prefix) + "Up").c_str(), panel, {360, y, 0}, "+", {120, 100});
        for (GameObject* b : {&down, &up}) b->transform().GetChild(0)->Require<UIText>().fontSize = 72;
    }
};

}  // namespace

void SettingsPanel::BuildMenuButton(platform::Scene& scene, platform::SpriteLibrary& sprites, GameObject& menu) {
    Parts p{scene, sprites};
    p.Button("MenuSettingsButton", menu, {880, 450, 0}, "POSTAVKE", {340, 100});
}

void SettingsPanel::Build(platform::Scene& scene, platform::SpriteLibrary& sprites, GameObject& canvas,
                          GameObject& pause) {
    Parts p{scene, sprites};
    p.Button("PauseSettingsButton", pause, {330, 290, 0}, "POSTAVKE", {240, 90});

    GameObject& root = p.Node("SettingsUI", canvas);
    // Takes every press over the screen below, so nothing there reacts while it is open.
    p.Node("SettingsBlocker", root).AddComponent<platform::UIButton>().size = {2220, 1080};
    GameObject& panel = p.Node("SettingsPanel", root);
    p.Image(panel, "ui_panel", {1100, 900});
    p.Text(p.Node("SettingsTitle", panel, {0, 360, 0}), "POSTAVKE", 96, kOrange, UIText::Align::Center, 8);
    p.VolumeRow(panel, "SettingsMusicVolume", "MUZIKA", 210);
    p.VolumeRow(panel, "SettingsEffectVolume", "EFEKTI", 80);
    p.Checkbox("SettingsSpeedometerCheckbox", panel, {-420, -50, 0}, "Brzinomjer");
    p.Checkbox("SettingsMuteCheckbox", panel, {60, -50, 0}, "Bez efekata");
    // Only where there is a window to fill: the manager hides the row elsewhere.
    p.Checkbox("SettingsFullScreenCheckbox", p.Node("SettingsFullScreenRow", panel), {-420, -180, 0},
               "Cijeli ekran (F11)");
    p.Button("SettingsCloseButton", panel, {0, -340, 0}, "NAZAD", {380, 130}, "ui_button_green");
    root.SetActive(false);
}

void SettingsPanel::Wire(platform::Scene& scene, SettingsManager& settings) {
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

    platform::Ref<SettingsManager> s = settings.SelfRef<SettingsManager>();
    auto button = [&](const char* name, std::function<void()> fn) {
        platform::Ref<GameObject> o = named(name);
        if (auto* b = o ? o->GetComponent<platform::UIButton>() : nullptr) b->onClick.push_back(std::move(fn));
    };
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
