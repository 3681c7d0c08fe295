/*
 * Points the static Instance at this component and expands the three slot lists of the header into
 * name and address pairs.
 */
#include "core/Resources.hpp"

namespace gulpo {

platform::Ref<Resources> Resources::Instance;

void Resources::Awake() {
    Instance = SelfRef<Resources>();
}

void Resources::Update() {
    if (Instance.Get() != this) Instance = SelfRef<Resources>();
}

std::vector<std::pair<std::string_view, platform::Ref<platform::GameObject>*>> Resources::Templates() {
#define GULPO_TEMPLATE_ENTRY(name) {#name, &name},
    return {GULPO_TEMPLATES(GULPO_TEMPLATE_ENTRY)};
#undef GULPO_TEMPLATE_ENTRY
}

std::vector<std::pair<std::string_view, platform::SpriteRef*>> Resources::Sprites() {
#define GULPO_SPRITE_ENTRY(name) {#name, &name},
    return {GULPO_SPRITES(GULPO_SPRITE_ENTRY)};
#undef GULPO_SPRITE_ENTRY
}

// Each pointer leads to the whole vector, not to one sprite, so a caller can refill or resize a
// list in place.
std::vector<std::pair<std::string_view, std::vector<platform::SpriteRef>*>> Resources::SpriteLists() {
#define GULPO_SPRITE_LIST_ENTRY(name) {#name, &name},
    return {GULPO_SPRITE_LISTS(GULPO_SPRITE_LIST_ENTRY)};
#undef GULPO_SPRITE_LIST_ENTRY
}

}  // namespace gulpo
