#pragma once

namespace platform {
class GameObject;
}

namespace gulpo {

class GameObjects;
class NamedWiring;
class ShopManager;
class UIManager;
struct UiBuilder;

// The shop: a panel over the menu with the twelve skin cards, the three high-score skins, the
// special skin, and the buttons for a life, the multipliers, the gamble and the way back.
class ShopPanel {
  public:
    // The info message's line while this is open: below the row of buttons, inside the rim.
    static constexpr float kInfoMessageY = -430;
    static void Build(UiBuilder& b, platform::GameObject& menu, GameObjects& objects);
    // Gives the shop its cards, labels and pictures, and connects the shop's controls.
    static void Wire(NamedWiring& wiring, GameObjects& objects, ShopManager& shop, UIManager& ui);
};

}  // namespace gulpo
