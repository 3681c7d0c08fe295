#pragma once

namespace platform {
class GameObject;
}

namespace gulpo {

class NamedWiring;
class UIManager;
struct UiBuilder;

// The screen before a run: how to fly, and one press anywhere to start.
class TapToPlayScreen {
  public:
    static void Build(UiBuilder& b, platform::GameObject& tap);
    static void Wire(NamedWiring& wiring, UIManager& ui);
};

}  // namespace gulpo
