#include "app/GameView.hpp"

#include "app/GameSession.hpp"
#include "app/Options.hpp"
#include "core/GameFacts.hpp"

namespace gulpo {

GameView::GameView(SDL_Renderer* target, GameSession& session, const platform::SpriteAtlas::Index* madeAhead)
    : renderer_(target, session.scene(), GameFacts::kCanvas),
      ui_(session.scene(), GameFacts::kCanvas, GameFacts::FontPaths()) {
    if (madeAhead) {
        atlasPages_ = renderer_.AdoptAtlas(session.sprites(), *madeAhead);
        // Whatever the pages lack is rasterised, with no cache: nothing to keep between visits.
        renderer_.Preload(session.sprites());
    } else {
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
