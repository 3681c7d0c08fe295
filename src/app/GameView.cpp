#include "app/GameView.hpp"

#include "app/GameSession.hpp"
#include "app/Options.hpp"

namespace gulpo {

GameView::GameView(SDL_Renderer* target, GameSession& session)
    : renderer_(target, session.scene()), ui_(session.scene()) {
    renderer_.Preload(session.sprites(), Options::DefaultCacheDir() + "/sprites");
    renderer_.SetOverlay([this](SDL_Renderer* sdl, SDL_Rect view) {
        ui_.Draw(sdl, view, [this](const platform::SpriteRef& s) { return renderer_.SpriteTexture(s); });
    });
}

}  // namespace gulpo
