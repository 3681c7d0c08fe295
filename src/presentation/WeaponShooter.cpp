/*
 * Keeps a chain of timed shots going, each placed 2 units right of the player with a random look.
 */
#include "presentation/WeaponShooter.hpp"

#include "platform/core/Scene.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "state/GameObjects.hpp"
#include "state/Resources.hpp"

namespace gulpo {

void WeaponShooter::Start() {
    StartSequence(Shoot());
}

platform::Sequence WeaponShooter::Shoot() {
    // The wait comes first, so no shot leaves at Start itself.
    co_await platform::WaitSeconds{shootTime};
    const Resources& r = *Resources::Instance;
    platform::Vec3 p = GameObjects::Instance->Player->transform().position();
    platform::GameObject& shot = scene().Instantiate(*r.WeaponPrefab, {p.x + 2, p.y, p.z}, 0);
    // With no sprites listed the prefab's own look stays.
    if (auto* look = shot.GetComponent<platform::SpriteRenderer>(); look && !r.WeaponSprites.empty())
        look->sprite = r.WeaponSprites[size_t(scene().random().Index(int(r.WeaponSprites.size())))];
    StartSequence(Shoot());
}

}  // namespace gulpo
