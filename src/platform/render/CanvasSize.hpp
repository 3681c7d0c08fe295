#pragma once

namespace platform {

// The UI canvas in its own units (origin at the centre, y up). The letterboxed view takes its
// shape, and so does the camera's visible width. The game hands it in.
struct CanvasSize {
    float width = 0;
    float height = 0;
    constexpr float aspect() const { return width / height; }
};

}  // namespace platform
