#pragma once

#include "core/GameObjects.hpp"
#include "core/Reference.hpp"
#include "core/TheGameManager.hpp"

// The scene's registries, read at the moment of each call: a handler keeps no pointer to another
// component, so one that is gone meanwhile is caught by its handle instead of read freed.
namespace gulpo::registry {

inline GameObjects& Objects() {
    return *GameObjects::Instance;
}

inline Reference& Ref() {
    return *Reference::Instance;
}

inline TheGameManager& Gm() {
    return *TheGameManager::Instance;
}

}  // namespace gulpo::registry
