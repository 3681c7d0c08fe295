#pragma once

#include <string>

#include "platform/Component.hpp"

namespace gulpo {

// The fortune wheel.
class SpiningManager : public platform::Behaviour<SpiningManager> {};

}  // namespace gulpo
