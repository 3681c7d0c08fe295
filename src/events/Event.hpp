#pragma once

#include <string>

#include "platform/Component.hpp"

namespace gulpo {

// The gameplay event handlers and their per-frame checks.
class Event : public platform::Behaviour<Event> {
public:
    void ChangeTheBackground() {}
};

}  // namespace gulpo
