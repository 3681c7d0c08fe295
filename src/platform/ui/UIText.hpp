#pragma once

#include <string>

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/ui/Gradient.hpp"

namespace platform {

// A text element of the UI canvas: one line per '\n' (and per wrap), the block centred vertically on the
// object's position; Left starts each line there, Right ends it there. Sizes are canvas units.
class UIText : public Behaviour<UIText> {
  public:
    enum class Align { Left, Center, Right };

    std::string text;
    float fontSize = 48;
    Color color = Color::White();
    GradientRef gradient;  // when set, its corners replace color's r, g, b; color.a still fades it
    Align align = Align::Center;
    // Lines wider than this (in the text's own units) break at spaces; 0: they never break.
    float wrapWidth = 0;
    // A rim of that width (canvas units) drawn under the glyphs, for reading over the sky; 0: none.
    float outline = 0;
    Color outlineColor{0.1f, 0.06f, 0.04f, 1};
};

}  // namespace platform
