#pragma once

namespace platform {
class GameObject;
}

namespace gulpo {

class GameObjects;
class NamedWiring;
class UIManager;
struct UiBuilder;

// The pause panel: resume, a new run, the way home, and the speedometer and effects switches.
// Its settings button is the settings panel's.
class PausePanel {
  public:
    // The info message's line while this is open: under the buttons, inside the panel.
    static constexpr float kInfoMessageY = -250;
    static void Build(UiBuilder& b, platform::GameObject& pause, GameObjects& objects);
    static void Wire(NamedWiring& wiring, GameObjects& objects, UIManager& ui);
};

}  // namespace gulpo
