#pragma once

namespace platform {
class GameObject;
class HouseAdverts;
class Scene;
class SpriteLibrary;
}  // namespace platform

namespace gulpo {

class AdManager;
class GameObjects;

// The house adverts: a full-screen overlay over every screen with our own posters (the shop's
// skins, the wheel, Gulpo Dezori's song, the leaderboard and a sponsor from the neighbourhood),
// a countdown, and a close control when it ends.
class AdvertLayout {
  public:
    static constexpr float kVideoSeconds = 5;
    static constexpr float kRewardedSeconds = 8;

    // Builds the overlay as the canvas's last child (drawn over everything), hidden.
    static platform::HouseAdverts& Build(platform::Scene& scene, platform::SpriteLibrary& sprites,
                                         platform::GameObject& canvas);
    // The advert manager gets the service; the after-run reward button and the close control their
    // handlers.
    static void Wire(GameObjects& objects, AdManager& ads, platform::HouseAdverts& adverts);
};

}  // namespace gulpo
