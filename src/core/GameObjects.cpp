/*
 * Points the static Instance at this component on Awake and on any Update that finds it elsewhere,
 * and expands the object list into name and slot pairs.
 */
#include "core/GameObjects.hpp"

namespace gulpo {

platform::Ref<GameObjects> GameObjects::Instance;

void GameObjects::Awake() {
    PlayerStartPosition = {-8, 0, 10};
    Instance = SelfRef<GameObjects>();
}

void GameObjects::Update() {
    if (Instance.Get() != this) Instance = SelfRef<GameObjects>();
}

std::vector<std::pair<std::string_view, platform::Ref<platform::GameObject>*>> GameObjects::Entries() {
#define GULPO_OBJECT_ENTRY(name) {#name, &name},
    return {GULPO_GAME_OBJECTS(GULPO_OBJECT_ENTRY)};
#undef GULPO_OBJECT_ENTRY
}

}  // namespace gulpo
