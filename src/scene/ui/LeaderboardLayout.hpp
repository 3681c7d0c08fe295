#pragma once

namespace platform {
class Scene;
class SpriteLibrary;
class GameObject;
}  // namespace platform

namespace gulpo {

class LeaderboardPanel;

// The leaderboard panel ("RANG LISTA"): a canvas child after the five screens, over the menu, with
// the menu's button that opens it.
class LeaderboardLayout {
  public:
    static void Build(platform::Scene& scene, platform::SpriteLibrary& sprites, platform::GameObject& canvas,
                      platform::GameObject& menu);
    static void Wire(platform::Scene& scene, LeaderboardPanel& panel);
    static constexpr int kRows = 10;
};

}  // namespace gulpo
