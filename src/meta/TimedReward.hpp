#pragma once

#include <string>

#include "platform/Component.hpp"

namespace gulpo {

// The timed-reward button.
class TimedReward : public platform::Behaviour<TimedReward> {};

}  // namespace gulpo
