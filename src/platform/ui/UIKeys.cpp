#include "platform/ui/UIKeys.hpp"

#include <SDL_keycode.h>

#include "platform/ui/UIFocus.hpp"

namespace platform {

UIKeys::Key UIKeys::FromKeycode(int32_t keycode) {
    switch (keycode) {
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Enter;
        case SDLK_SPACE: return Key::Space;
        case SDLK_ESCAPE: return Key::Escape;
        default: return Key::Other;
    }
}

UIKeys::UIKeys(Scene& scene, UIFocus& focus) : scene_(scene), focus_(focus) {
    scene_.AddSystem(this);
}

UIKeys::~UIKeys() {
    scene_.RemoveSystem(this);
}

bool UIKeys::Press(Key key) {
    if (key == Key::Other || key == Key::Escape || !focus_.AnyReachable()) return false;
    // Enter and Space press only what the ring already shows: before the arrows brought it, Space
    // is still the key for flying.
    if ((key == Key::Enter || key == Key::Space) && !focus_.shown()) return false;
    pending_.push_back(key);
    return true;
}

void UIKeys::PointerUsed() {
    pending_.clear();
    focus_.SetKeysShown(false);
}

void UIKeys::BeforeInput() {
    // Screens and panels change under the ring: keep it on what can be reached now.
    if (focus_.shown()) focus_.Refresh();
}

void UIKeys::OnInput() {
    std::vector<Key> keys;
    keys.swap(pending_);
    for (Key k : keys) {
        if (k == Key::Enter || k == Key::Space) {
            focus_.Press();
            continue;
        }
        // The first arrow only shows the ring where the focus already is.
        if (!focus_.shown()) {
            focus_.SetKeysShown(true);
            continue;
        }
        switch (k) {
            case Key::Up: focus_.Move({0, 1}); break;
            case Key::Down: focus_.Move({0, -1}); break;
            case Key::Left: focus_.Move({-1, 0}); break;
            case Key::Right: focus_.Move({1, 0}); break;
            default: break;
        }
    }
}

}  // namespace platform
