#pragma once

namespace platform {
class Scene;
class SpriteLibrary;
class GameObject;
}  // namespace platform

namespace gulpo {

class GameObjects;
class ShopManager;
class SpiningManager;
class TimedReward;
class UIManager;

// The UI canvas: the five screens (presentation/Screen.hpp) as its first five children, each
// built by its own builder under wiring/ui/, the settings panel and the overlays after them; and
// the wiring of their controls by name (UiNames.hpp).
class UiLayout {
  public:
    // Builds the canvas tree under `canvas` and fills the screen-object entries.
    static void Build(platform::Scene& scene, platform::SpriteLibrary& sprites, platform::GameObject& canvas,
                      GameObjects& objects);
    // Connects the screens' controls to the handlers of the UI manager (after it exists).
    static void Wire(platform::Scene& scene, GameObjects& objects, UIManager& ui);
    // Gives the shop its cards, labels and pictures, and connects the shop's controls.
    static void WireShop(platform::Scene& scene, GameObjects& objects, ShopManager& shop, UIManager& ui);
    // The menu's timed-reward button and the wheel's prizes and controls.
    static void WireWheel(platform::Scene& scene, TimedReward& timed, SpiningManager& wheel);
};

}  // namespace gulpo
