#pragma once

namespace gulpo {

// The five screens, in the order they are the canvas's first five children: UiLayout::Build
// makes them in this order and UIManager::Start takes them back by this index. Both read this
// table, so a screen added or moved is added or moved here alone.
enum class Screen { Menu, Game, Reset, Pause, TapToPlay };
inline constexpr int kScreenCount = 5;

// The screens' object names, by index.
inline constexpr const char* kScreenNames[kScreenCount] = {"MenuUI", "GameUI", "ResetUI", "PauseUI",
                                                           "TapToPlayUI"};

constexpr int ScreenIndex(Screen s) {
    return static_cast<int>(s);
}
constexpr const char* ScreenName(Screen s) {
    return kScreenNames[ScreenIndex(s)];
}
static_assert(ScreenIndex(Screen::TapToPlay) == kScreenCount - 1, "a screen without a name");

}  // namespace gulpo
