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
float LargestViewScale(platform::DrawTarget* target) {
    int tallest = platform::Renderer::TallestFullScreenView(target, GameFacts::kCanvas.aspect());
    return tallest > 0 ? std::min(1.0f, float(tallest) / 1280.0f) : 1.0f;
}

}  // namespace

GameView::GameView(platform::DrawTarget* target, GameSession& session,
                   const platform::SpriteAtlas::Index* madeAhead)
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
    renderer_.SetOverlay([this](platform::DrawTarget* target, platform::PixelRect view) {
        ui_.Draw(target, view, [this](const platform::SpriteRef& s) { return renderer_.SpriteTexture(s); });
    });
}

platform::Window::Config GameView::WindowConfig() {
    return {GameFacts::kTitle, GameFacts::kWindowWidth, GameFacts::kWindowHeight, GameFacts::kWindowMinWidth,
            GameFacts::kWindowMinHeight};
}

}  // namespace gulpo
