#pragma once

#include <string>
#include <vector>

#include "platform/render/CanvasSize.hpp"

namespace gulpo {

// What the engine is told about this game: it keeps none of these itself. Stored files and the
// browser build rely on the names, so they never change.
struct GameFacts {
    // The UI canvas every screen is laid out on, in canvas units (18.5 : 9); the camera's view
    // has the same shape, so it shows 2 × size × kAspect world units of width.
    static constexpr float kCanvasWidth = 2220;
    static constexpr float kCanvasHeight = 1080;
    static constexpr float kAspect = kCanvasWidth / kCanvasHeight;
    static constexpr platform::CanvasSize kCanvas{kCanvasWidth, kCanvasHeight};

    // The window: its title, its first size and the smallest it may shrink to (points, about
    // the canvas's shape).
    static constexpr const char* kTitle = "Gulpo";
    static constexpr int kWindowWidth = 1280;
    static constexpr int kWindowHeight = 622;
    static constexpr int kWindowMinWidth = 480;
    static constexpr int kWindowMinHeight = 234;

    // The data folder's files: the saves (the web page's storage keeps this name too) and the
    // lock that keeps a second game off the folder.
    static constexpr const char* kSaveFile = "prefs.db";
    static constexpr const char* kLockFile = "gulpo.lock";

    // The reminders' sender name and the prefix of their desktop timers.
    static constexpr const char* kReminderApp = "Gulpo";
    static constexpr const char* kReminderUnitPrefix = "gulpo-reminder";

    // The game's bold rounded face (Debian's fonts-dosis), then DejaVu Sans Bold.
    static std::vector<std::string> FontPaths() {
        return {"/usr/share/fonts/opentype/dosis/Dosis-ExtraBold.otf",
                "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
    }
};

}  // namespace gulpo
