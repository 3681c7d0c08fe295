#pragma once

namespace platform {
class GameObject;
}

namespace gulpo {

class GameObjects;
class NamedWiring;
class UIManager;
struct UiBuilder;

// The after-run screen: the score, the high score, the new-record badge, a new run, the way
// home and the rewarded advert.
class ResetScreen {
  public:
    // The info message's line while this is open: between the two buttons and the reward button, above the ground.
    static constexpr float kInfoMessageY = -250;
    static void Build(UiBuilder& b, platform::GameObject& reset, GameObjects& objects);
    static void Wire(NamedWiring& wiring, UIManager& ui);
};

}  // namespace gulpo
