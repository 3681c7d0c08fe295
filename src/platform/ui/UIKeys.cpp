#include "platform/ui/UIKeys.hpp"

#include "platform/ui/UIFocus.hpp"

namespace platform {

UIKeys::UIKeys(Scene& scene, UIFocus& focus) : scene_(scene), focus_(focus) {
    scene_.AddSystem(this);
}

UIKeys::~UIKeys() {
    scene_.RemoveSystem(this);
}

bool UIKeys::Press(Key key) {
    if (key == Key::Other || key == Key::FullScreen || key == Key::Escape || !focus_.AnyReachable())
        return false;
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
