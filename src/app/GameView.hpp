#pragma once

#include <SDL.h>

#include <memory>

#include "platform/render/Renderer.hpp"
#include "platform/render/Window.hpp"
#include "platform/ui/UIRenderer.hpp"

namespace gulpo {

class GameSession;

// What a player sees: the world through the main camera and the UI canvas over it, drawn into
// one SDL renderer (a window's or an offscreen one).
class GameView {
  public:
    GameView(SDL_Renderer* target, GameSession& session);

    // The game's window: its title and sizes.
    static platform::Window::Config WindowConfig();

    platform::Renderer& renderer() { return renderer_; }
    platform::UIRenderer& ui() { return ui_; }

  private:
    platform::Renderer renderer_;
    platform::UIRenderer ui_;
};

}  // namespace gulpo
