#pragma once

namespace platform {
class GameObject;
}

namespace gulpo {

class GameObjects;
class NamedWiring;
class UIManager;
struct UiBuilder;

// The in-game screen: the HP and power bars, the score, money, lives, the pause button and the
// speedometer, the texts the cues show, the full-screen tints, and the fading of the displays
// the player flies under.
class GameScreen {
  public:
    static void Build(UiBuilder& b, platform::GameObject& game, GameObjects& objects);
    static void Wire(NamedWiring& wiring, GameObjects& objects, UIManager& ui);
};

}  // namespace gulpo
