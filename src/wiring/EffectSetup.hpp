#pragma once

namespace platform {
class Scene;
class SpriteLibrary;
class GameObject;
}  // namespace platform

namespace gulpo {

class GameObjects;
class Resources;

// The particle effects (one object per kind, moved and replayed), the sets attached to the
// player, and the templates of the floating texts, the vomited items and the projectiles.
class EffectSetup {
  public:
    static void Build(platform::Scene& scene, platform::SpriteLibrary& sprites, GameObjects& objects,
                      Resources& resources, platform::GameObject& player);
};

}  // namespace gulpo
