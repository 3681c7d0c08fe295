#pragma once

#include <string>

#include "platform/Component.hpp"

namespace gulpo {

// Lays background tiles ahead of the player in groups.
class BackgroundPlacer : public platform::Behaviour<BackgroundPlacer> {};

}  // namespace gulpo
