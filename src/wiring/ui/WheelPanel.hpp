#pragma once

namespace platform {
class GameObject;
}

namespace gulpo {

class GameObjects;
class NamedWiring;
class SpiningManager;
class TimedReward;
struct UiBuilder;

// The fortune wheel: a panel over the menu with the wheel, its pointer, the prize won, the
// chances of the next spin and the spin and close buttons.
class WheelPanel {
  public:
    // The info message's line while this is open: under the wheel and its odds, inside the rim.
    static constexpr float kInfoMessageY = -430;
    static void Build(UiBuilder& b, platform::GameObject& menu, GameObjects& objects);
    // The menu's timed-reward button and the wheel's prizes and controls.
    static void Wire(NamedWiring& wiring, TimedReward& timed, SpiningManager& wheel);
};

}  // namespace gulpo
