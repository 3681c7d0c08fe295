#pragma once

#include "platform/core/Component.hpp"

namespace gulpo {

// Starts the opening transition before the first frame, after the menu has been set up: the
// screens are hidden while the figures fill the view, and the transition's end shows the menu.
// A press (finger, mouse, Space, a controller's A) while the grid is built skips to the scatter,
// for players who have seen it before.
class OpeningTransition : public platform::Behaviour<OpeningTransition> {
  public:
    void Start() override;
    void Update() override;

  private:
    bool wasPressed_ = false;
};

}  // namespace gulpo
