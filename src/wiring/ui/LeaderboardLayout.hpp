#pragma once

namespace platform {
class Scene;
class SpriteLibrary;
class GameObject;
}  // namespace platform

namespace gulpo {

class LeaderboardPanel;
class RunWatch;
struct UiBuilder;

// The leaderboard panel ("RANG LISTA"): a canvas child after the five screens, over the menu, and
// the menu's button that opens it.
class LeaderboardLayout {
  public:
    // Built with the menu, under the wheel and the shop, so an open panel covers it.
    static void BuildMenuButton(UiBuilder& p, platform::GameObject& menu);
    static void Build(platform::Scene& scene, platform::SpriteLibrary& sprites, platform::GameObject& canvas);
    static void Wire(platform::Scene& scene, LeaderboardPanel& panel);
    // GLEDAJ's rows to the watch, and the controls over a watched run.
    static void WireWatch(platform::Scene& scene, RunWatch& watch, LeaderboardPanel& panel);
    static constexpr int kRows = 10;
};

}  // namespace gulpo
