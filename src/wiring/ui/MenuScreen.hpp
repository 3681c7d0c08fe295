#pragma once

namespace platform {
class GameObject;
}

namespace gulpo {

class GameObjects;
class NamedWiring;
class UIManager;
struct UiBuilder;

// The menu: the title, the high score and the money, the play, shop and wheel buttons, and the
// panels that open over it (settings button, fortune wheel, shop).
class MenuScreen {
  public:
    static void Build(UiBuilder& b, platform::GameObject& menu, GameObjects& objects);
    static void Wire(NamedWiring& wiring, UIManager& ui);
};

}  // namespace gulpo
