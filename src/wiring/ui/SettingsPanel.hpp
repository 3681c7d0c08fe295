#pragma once

namespace platform {
class Scene;
class SpriteLibrary;
class GameObject;
}  // namespace platform

namespace gulpo {

class SettingsManager;
struct UiBuilder;

// The settings panel ("POSTAVKE"): a canvas child after the five screens, over the menu and the
// pause panel, with the buttons on both that open it.
class SettingsPanel {
  public:
    // The info message's line while this is open: between the last row and NAZAD.
    static constexpr float kInfoMessageY = -245;
    // The menu's "POSTAVKE" button.
    static void BuildMenuButton(UiBuilder& b, platform::GameObject& menu);
    // Builds the panel under `canvas` and the pause panel's "POSTAVKE" button.
    static void Build(platform::Scene& scene, platform::SpriteLibrary& sprites, platform::GameObject& canvas,
                      platform::GameObject& pause);
    // Gives the manager its panel, texts and boxes, and connects every control to it.
    static void Wire(platform::Scene& scene, SettingsManager& settings);
};

}  // namespace gulpo
