#pragma once

#include <memory>
#include <string>

#include "platform/core/Math.hpp"

namespace platform {

// A colour-gradient preset for text: one colour per corner of each glyph.
struct Gradient {
    std::string name;
    Color topLeft, topRight, bottomLeft, bottomRight;
};

using GradientRef = std::shared_ptr<const Gradient>;

}  // namespace platform
