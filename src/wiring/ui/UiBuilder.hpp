#pragma once

#include <string>

#include "platform/core/Math.hpp"
#include "platform/ui/UIText.hpp"
#include "state/GameFacts.hpp"

namespace platform {
class GameObject;
class Scene;
class SpriteLibrary;
class UIImage;
}  // namespace platform

namespace gulpo {

// The canvas's palette, shared by every screen and panel.
inline const platform::Color kUiInk{0.17f, 0.11f, 0.08f, 1};
inline const platform::Color kUiCream{1, 0.95f, 0.84f, 1};
inline const platform::Color kUiOrange{1, 0.6f, 0.2f, 1};
// The whole canvas: the size of what blocks or tints every screen under it.
inline constexpr platform::Vec2 kUiWholeCanvas{GameFacts::kCanvasWidth, GameFacts::kCanvasHeight};
// Laid over the screen under an open panel: what shows through cannot be pressed, and looks it.
inline const platform::Color kUiModalDim{0, 0, 0, 0.4f};

// Small steps every screen and panel is built from, so they all look alike.
struct UiBuilder {
    platform::Scene& scene;
    platform::SpriteLibrary& sprites;

    platform::GameObject& Node(const std::string& name, platform::GameObject& parent, platform::Vec3 at = {});
    platform::UIText& Text(platform::GameObject& o, const std::string& text, float size,
                           platform::Color color = platform::Color::White(),
                           platform::UIText::Align align = platform::UIText::Align::Center,
                           float outline = 5);
    platform::UIImage& Image(platform::GameObject& o, const char* sprite, platform::Vec2 size,
                             platform::Color color = platform::Color::White(),
                             platform::Vec2 pivot = {0.5f, 0.5f});
    // A labelled button: an image with a caption child.
    platform::GameObject& Button(const std::string& name, platform::GameObject& parent, platform::Vec3 at,
                                 const std::string& caption, const char* art = "ui_button",
                                 platform::Vec2 size = {400, 140});
    // The first child of a panel: dims the whole canvas under it and takes every press there, so
    // nothing below reacts while the panel is open.
    platform::GameObject& Blocker(const std::string& name, platform::GameObject& panel);
    // A box with its label to the right, on the same parent.
    platform::GameObject& Checkbox(const std::string& name, platform::GameObject& parent, platform::Vec3 at,
                                   const std::string& label, bool on = false);
    // A floating text: empty until its cue writes it, faded out again by its state.
    platform::UIText& Hidden(platform::GameObject& o, float size, platform::Color color) {
        return Text(o, "", size, color);
    }
};

}  // namespace gulpo
