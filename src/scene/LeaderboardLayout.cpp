#include "scene/LeaderboardLayout.hpp"

#include <functional>
#include <string>

#include "meta/LeaderboardPanel.hpp"
#include "platform/Log.hpp"
#include "platform/Scene.hpp"
#include "platform/SpriteLibrary.hpp"
#include "platform/UIButton.hpp"
#include "platform/UIImage.hpp"
#include "platform/UIText.hpp"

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

    GameObject& Node(const std::string& name, GameObject& parent, Vec3 at = {}) {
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
    GameObject& Button(const char* name, GameObject& parent, Vec3 at, const std::string& caption, Vec2 size,
                       const char* art = "ui_button") {
        GameObject& b = Node(name, parent, at);
        auto& img = b.AddComponent<platform::UIImage>();
        img.sprite = sprites.Get(art);
        img.size = size;
        b.AddComponent<platform::UIButton>().size = size;
        Text(Node("Caption", b, {0, 4, 0}), caption, size.y * 0.42f, kCream, UIText::Align::Center, 4);
        return b;
    }
};

}  // namespace

void LeaderboardLayout::Build(platform::Scene& scene, platform::SpriteLibrary& sprites, GameObject& canvas,
                              GameObject& menu) {
    Parts p{scene, sprites};
    p.Button("MenuLeaderboardButton", menu, {-880, 450, 0}, "RANG LISTA", {340, 100});

    GameObject& root = p.Node("LeaderboardUI", canvas);
    // Takes every press over the screen below, so nothing there reacts while it is open.
    p.Node("LeaderboardBlocker", root).AddComponent<platform::UIButton>().size = {2220, 1080};
    GameObject& panel = p.Node("LeaderboardPanel", root);
    auto& back = panel.AddComponent<platform::UIImage>();
    back.sprite = sprites.Get("ui_panel");
    back.size = {1300, 1000};
    p.Text(p.Node("LeaderboardTitle", panel, {0, 410, 0}), "RANG LISTA", 96, kOrange, UIText::Align::Center, 8);
    for (int i = 0; i < kRows; ++i)
        p.Text(p.Node("LeaderboardRow" + std::to_string(i), panel, {-520, 300 - 56.0f * float(i), 0}), "", 46, kInk,
               UIText::Align::Left);
    p.Text(p.Node("LeaderboardMe", panel, {0, -270, 0}), "", 48, kInk);
    p.Text(p.Node("LeaderboardStatus", panel, {0, -330, 0}), "", 40, kOrange);
    p.Button("LeaderboardRenameButton", panel, {-250, -420, 0}, "NOVO IME", {380, 120});
    p.Button("LeaderboardCloseButton", panel, {250, -420, 0}, "NAZAD", {380, 120}, "ui_button_green");
    root.SetActive(false);
}

void LeaderboardLayout::Wire(platform::Scene& scene, LeaderboardPanel& board) {
    auto named = [&](const std::string& name) {
        GameObject* o = scene.FindByName(name);
        if (!o) platform::Log::Error("Leaderboard panel: no object named " + name);
        return o ? o->ref() : platform::Ref<GameObject>();
    };
    board.Panel = named("LeaderboardUI");
    board.RowTexts.clear();
    for (int i = 0; i < kRows; ++i) board.RowTexts.push_back(named("LeaderboardRow" + std::to_string(i)));
    board.MeText = named("LeaderboardMe");
    board.StatusText = named("LeaderboardStatus");
    platform::Ref<LeaderboardPanel> b = board.SelfRef<LeaderboardPanel>();
    auto button = [&](const char* name, std::function<void()> fn) {
        platform::Ref<GameObject> o = named(name);
        if (auto* btn = o ? o->GetComponent<platform::UIButton>() : nullptr) btn->onClick.push_back(std::move(fn));
    };
    button("MenuLeaderboardButton", [b] { b->OpenPanel(); });
    button("LeaderboardCloseButton", [b] { b->ClosePanel(); });
    button("LeaderboardRenameButton", [b] { b->NewName(); });
}

}  // namespace gulpo
