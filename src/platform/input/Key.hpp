#pragma once

namespace platform {

// A key as the engine hands it on: the ones the UI and the game use, the rest as Other.
enum class Key { Up, Down, Left, Right, Enter, Space, Escape, FullScreen, Other };

}  // namespace platform
