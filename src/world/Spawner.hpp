#pragma once

#include <string>

#include "platform/Component.hpp"

namespace gulpo {

// Lays food columns and special objects ahead of the player.
class Spawner : public platform::Behaviour<Spawner> {};

}  // namespace gulpo
