#include "app/GameView.hpp"

#include <algorithm>

#include "app/GameSession.hpp"
#include "app/Options.hpp"
#include "state/GameFacts.hpp"

namespace gulpo {
namespace {

// A window's sprites need pixels for the tallest view it can show: the letterboxed view of its
// largest display, full screen (1280 pixels tall and more: every pixel the sprites have).
// Offscreen targets (screenshots) keep them all.
float LargestViewScale(SDL_Renderer* target) {
    if (!SDL_RenderGetWindow(target)) return 1;
    int tallest = 0;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
        SDL_Rect view = platform::Renderer::Letterbox(mode.w, mode.h, GameFacts::kCanvas.aspect());
        tallest = std::max(tallest, view.h);
    }
    return tallest > 0 ? std::min(1.0f, float(tallest) / 1280.0f) : 1.0f;
}

}  // namespace

GameView::GameView(SDL_Renderer* target, GameSession& session, const platform::SpriteAtlas::Index* madeAhead)
    : renderer_(target, session.scene(), GameFacts::kCanvas),
      ui_(session.scene(), GameFacts::kCanvas, GameFacts::FontPaths()) {
    if (madeAhead) {
        atlasPages_ = renderer_.AdoptAtlas(session.sprites(), *madeAhead);
        // Whatever the pages lack is rasterised, with no cache: nothing to keep between visits.
        renderer_.Preload(session.sprites());
    } else {
        renderer_.SetTextureScale(LargestViewScale(target));
        renderer_.Preload(session.sprites(), Options::DefaultCacheDir() + "/sprites");
    }
    renderer_.SetOverlay([this](SDL_Renderer* sdl, SDL_Rect view) {
        ui_.Draw(sdl, view, [this](const platform::SpriteRef& s) { return renderer_.SpriteTexture(s); });
    });
}

platform::Window::Config GameView::WindowConfig() {
    return {GameFacts::kTitle, GameFacts::kWindowWidth, GameFacts::kWindowHeight, GameFacts::kWindowMinWidth,
            GameFacts::kWindowMinHeight};
}

}  // namespace gulpo
