#pragma once

#include <string>

#include "platform/Component.hpp"

namespace gulpo {

// Widens the view slowly during a run.
class CameraZoomOut : public platform::Behaviour<CameraZoomOut> {
public:
    void Reset() {}
};

}  // namespace gulpo
