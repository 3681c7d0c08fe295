#pragma once

#include "core/GameObjects.hpp"
#include "core/Reference.hpp"
#include "core/TheGameManager.hpp"

// The scene's registries, read at the moment of each call: a handler keeps no pointer to another
// component, so one that is gone meanwhile is caught by its handle instead of read freed.
namespace gulpo::registry {

// The scene objects reached by name.
inline GameObjects& Objects() {
    return *GameObjects::Instance;
}

// The managers, one entry each.
inline Reference& Managers() {
    return *Reference::Instance;
}

// The game's state: score, HP, power, money and what is saved of them.
inline TheGameManager& GameState() {
    return *TheGameManager::Instance;
}

}  // namespace gulpo::registry
