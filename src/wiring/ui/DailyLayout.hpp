#pragma once

namespace platform {
class GameObject;
class Scene;
}  // namespace platform

namespace gulpo {

class DailyChallenge;
struct UiBuilder;

// The daily challenge's controls and notes: the menu's button beside IGRAJ! with the day and the
// player's best of it, a line on the in-game screen and a note after the run.
class DailyLayout {
  public:
    // The menu's button, built under the menu's panels (the wheel and the shop cover it).
    static void BuildMenuButton(UiBuilder& b, platform::GameObject& menu);
    static void Build(UiBuilder& b, platform::GameObject& game, platform::GameObject& reset);
    static void Wire(platform::Scene& scene, DailyChallenge& daily);
};

}  // namespace gulpo
