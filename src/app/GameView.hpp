#pragma once

#include <memory>
#include <vector>

#include "platform/render/Renderer.hpp"
#include "platform/render/Window.hpp"
#include "platform/ui/UIRenderer.hpp"

namespace gulpo {

class GameSession;

// What a player sees: the world through the main camera and the UI canvas over it, drawn into
// one drawing target (a window's or an offscreen one).
class GameView {
  public:
    // With sprite pages made ahead (the browser's), the sprites they place are drawn from them
    // and only the rest are rasterised; the pages' textures wait in atlasPages() to be filled.
    GameView(platform::DrawTarget* target, GameSession& session,
             const platform::SpriteAtlas::Index* madeAhead = nullptr);

    // The game's window: its title and sizes.
    static platform::Window::Config WindowConfig();

    platform::Renderer& renderer() { return renderer_; }
    platform::UIRenderer& ui() { return ui_; }
    const std::vector<platform::GpuTexture*>& atlasPages() const { return atlasPages_; }

  private:
    platform::Renderer renderer_;
    platform::UIRenderer ui_;
    std::vector<platform::GpuTexture*> atlasPages_;
};

}  // namespace gulpo
