#pragma once

#include "core/GameObjects.hpp"
#include "core/Reference.hpp"
#include "core/TheGameManager.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Transform.hpp"
#include "platform/render/Sprite.hpp"
#include "platform/ui/UIImage.hpp"
#include "presentation/ParticleManager.hpp"

// What the Event*.cpp files share. The handlers reach every other component through the registry
// at the moment of the call, never through a kept pointer, so these read the slots each time.
namespace gulpo::event_context {

inline Reference& Ref() {
    return *Reference::Instance;
}

inline TheGameManager& Gm() {
    return *TheGameManager::Instance;
}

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
