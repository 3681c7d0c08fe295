#pragma once

#include "platform/Component.hpp"

namespace gulpo {

// Starts the opening transition before the first frame, after the menu has been set up: the
// screens are hidden while the figures fill the view, and the transition's end shows the menu.
class OpeningTransition : public platform::Behaviour<OpeningTransition> {
  public:
    void Start() override;
};

}  // namespace gulpo
