#include "events/Event.hpp"

#include "core/GameObjects.hpp"
#include "core/Resources.hpp"
#include "platform/Scene.hpp"
#include "platform/SpriteRenderer.hpp"

namespace gulpo {

void Event::Start() {
    if (platform::GameObject* p = scene().FindWithTag("Player")) Player = p->ref();
    ChangeTheBackground();
}

void Event::ChangeTheBackground() {
    const Resources& r = *Resources::Instance;
    if (r.BackgroundSprites.empty()) return;
    platform::SpriteRef pick =
        r.BackgroundSprites[size_t(scene().random().Index(int(r.BackgroundSprites.size())))];
    r.BackgroundPrafab->GetComponent<platform::SpriteRenderer>()->sprite = pick;
    GameObjects::Instance->FirstBackground->GetComponent<platform::SpriteRenderer>()->sprite = pick;
}

}  // namespace gulpo
