#pragma once

namespace platform {

// What the player has to play with, for the words that tell them how.
struct InputDevices {
    // A mouse and a keyboard: always on the desktop; in a browser, when the device has a fine
    // pointer (a computer rather than a phone).
    static bool HasMouseAndKeyboard();
};

}  // namespace platform
