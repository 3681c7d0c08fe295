#pragma once

namespace platform {

// Handles on a window, a drawing target (the window's renderer or one in memory) and a texture
// of it. Opaque outside the engine, which turns them into what they stand for
// (render/internal/SdlHandles.hpp).
struct WindowHandle;
struct DrawTarget;
struct GpuTexture;

// Pixel sizes and places: on the output, on a texture, on the atlas's pages.
struct PixelPoint {
    int x = 0, y = 0;
};
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

}  // namespace platform
