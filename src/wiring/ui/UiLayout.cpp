#include "wiring/ui/UiLayout.hpp"

#include <utility>

#include "cues/InfoMessageSpots.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/ui/UIText.hpp"
#include "presentation/Screen.hpp"
#include "state/GameObjects.hpp"
#include "wiring/AnimationStates.hpp"
#include "wiring/ui/DailyLayout.hpp"
#include "wiring/ui/GameScreen.hpp"
#include "wiring/ui/MenuScreen.hpp"
#include "wiring/ui/NamedWiring.hpp"
#include "wiring/ui/PausePanel.hpp"
#include "wiring/ui/ResetScreen.hpp"
#include "wiring/ui/SettingsPanel.hpp"
#include "wiring/ui/ShopPanel.hpp"
#include "wiring/ui/TapToPlayScreen.hpp"
#include "wiring/ui/UiBuilder.hpp"
#include "wiring/ui/UiNames.hpp"
#include "wiring/ui/WheelPanel.hpp"

namespace gulpo {
namespace {

using platform::Color;
using platform::GameObject;

// Where the info message sits: its line and the width it wraps to.
constexpr float kInfoMessageY = -490;
constexpr float kInfoMessageWidth = 1300;

// Over every screen and panel: the info message and the transition's flash.
void Overlays(UiBuilder& b, platform::Scene& scene, GameObject& canvas, GameObjects& o) {
    // Along the bottom edge where no panel is open, below every control, and wrapped to stay inside the
    // narrowest panel it speaks for (the wheel's, 1500 wide).
    o.InfoMessage = b.Node("InfoMessage", canvas, {0, kInfoMessageY, 0}).ref();
    b.Hidden(*o.InfoMessage, 46, Color::White()).wrapWidth = kInfoMessageWidth;
    // On an open panel, on the line its layout keeps free inside its rim; after the run, above
    // the reward button and clear of the vomit pile on the ground.
    auto& spots = o.InfoMessage->AddComponent<InfoMessageSpots>();
    spots.DefaultY = kInfoMessageY;
    const std::pair<const char*, float> lines[] = {
        {UiNames::kSettingsUI, SettingsPanel::kInfoMessageY},
        {UiNames::kShopUI, ShopPanel::kInfoMessageY},
        {"MenuUIWhellOfFortune", WheelPanel::kInfoMessageY},
        {kScreenNames[ScreenIndex(Screen::Pause)], PausePanel::kInfoMessageY},
        {kScreenNames[ScreenIndex(Screen::Reset)], ResetScreen::kInfoMessageY}};
    for (const auto& [name, y] : lines)
        if (GameObject* panel = scene.FindByName(name)) spots.Spots.push_back({panel->ref(), y});
    AnimationStates::Add(*o.InfoMessage, {"ShopSkinBoughtMessage"});
    o.TransitionImage = b.Node("TransitionImage", canvas).ref();
    b.Image(*o.TransitionImage, nullptr, kUiWholeCanvas, {1, 0.97f, 0.9f, 1});
    AnimationStates::Add(*o.TransitionImage, {"TransitionImageAnimation"});
}

}  // namespace

void UiLayout::Build(platform::Scene& scene, platform::SpriteLibrary& sprites, GameObject& canvas,
                     GameObjects& o) {
    UiBuilder b{scene, sprites};
    // The screens first, all five before any of their contents, in the order UIManager takes them.
    GameObject* screens[kScreenCount];
    for (int i = 0; i < kScreenCount; ++i) screens[i] = &b.Node(kScreenNames[i], canvas);
    auto screen = [&](Screen s) -> GameObject& { return *screens[ScreenIndex(s)]; };

    MenuScreen::Build(b, screen(Screen::Menu), o);
    GameScreen::Build(b, screen(Screen::Game), o);
    ResetScreen::Build(b, screen(Screen::Reset), o);
    PausePanel::Build(b, screen(Screen::Pause), o);
    TapToPlayScreen::Build(b, screen(Screen::TapToPlay));
    DailyLayout::Build(b, screen(Screen::Game), screen(Screen::Reset));
    SettingsPanel::Build(scene, sprites, canvas, screen(Screen::Pause));
    Overlays(b, scene, canvas, o);
}

void UiLayout::Wire(platform::Scene& scene, GameObjects& o, UIManager& ui) {
    NamedWiring wiring{scene};
    MenuScreen::Wire(wiring, ui);
    TapToPlayScreen::Wire(wiring, ui);
    GameScreen::Wire(wiring, o, ui);
    PausePanel::Wire(wiring, o, ui);
    ResetScreen::Wire(wiring, ui);
}

void UiLayout::WireShop(platform::Scene& scene, GameObjects& o, ShopManager& shop, UIManager& ui) {
    NamedWiring wiring{scene};
    ShopPanel::Wire(wiring, o, shop, ui);
}

void UiLayout::WireWheel(platform::Scene& scene, TimedReward& timed, SpiningManager& wheel) {
    NamedWiring wiring{scene};
    WheelPanel::Wire(wiring, timed, wheel);
}

}  // namespace gulpo
