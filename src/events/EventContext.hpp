#pragma once

#include "platform/core/GameObject.hpp"
#include "platform/core/Transform.hpp"
#include "platform/render/Sprite.hpp"
#include "platform/ui/UIImage.hpp"
#include "presentation/ParticleManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/Registries.hpp"
#include "state/TheGameManager.hpp"

// What the Event*.cpp files share; like every handler they reach the other components through
// the registries at the moment of the call.
namespace gulpo::event_context {

using namespace registry;

// Gulpo's face on the HP bar.
inline void SetFace(const platform::SpriteRef& face) {
    GameObjects::Instance->GameUIGulpoOnHpBar->Require<platform::UIImage>().sprite = face;
}

// One of the particle manager's effects, played where the player is now.
inline void PlayerAt(void (ParticleManager::*spawn)(float, float, float),
                     const platform::GameObject& player) {
    platform::Vec3 p = player.transform().position();
    (Reference::Instance->ParticleManager.Get()->*spawn)(p.x, p.y, p.z);
}

inline void SetScale(platform::GameObject& o, platform::Vec3 s) {
    o.transform().SetLocalScale(s);
}

}  // namespace gulpo::event_context
