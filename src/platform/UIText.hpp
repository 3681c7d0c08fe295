#pragma once

#include <string>

#include "platform/Component.hpp"
#include "platform/Gradient.hpp"
#include "platform/Math.hpp"

namespace platform {

// A text element of the UI canvas.
class UIText : public Behaviour<UIText> {
  public:
    enum class Align { Left, Center, Right };

    std::string text;
    float fontSize = 48;
    Color color = Color::White();
    GradientRef gradient;  // when set, replaces color with per-corner colours
    Align align = Align::Center;
};

}  // namespace platform
