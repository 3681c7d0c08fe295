#pragma once

namespace platform {
class Scene;
class SpriteLibrary;
class GameObject;
}  // namespace platform

namespace gulpo {

class SettingsManager;

// The settings panel ("POSTAVKE"): a canvas child after the five screens, over the menu and the
// pause panel, with the buttons on both that open it.
class SettingsPanel {
  public:
    // Builds the panel under `canvas` and a "POSTAVKE" button on the menu and on the pause panel.
    static void Build(platform::Scene& scene, platform::SpriteLibrary& sprites, platform::GameObject& canvas,
                      platform::GameObject& menu, platform::GameObject& pause);
    // Gives the manager its panel, texts and boxes, and connects every control to it.
    static void Wire(platform::Scene& scene, SettingsManager& settings);
};

}  // namespace gulpo
