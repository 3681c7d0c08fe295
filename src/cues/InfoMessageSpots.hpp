#pragma once

#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"

namespace gulpo {

// Where the info message stands: on the line of the first open panel it speaks for, inside that
// panel and clear of its controls; with none open, on the canvas's bottom edge.
class InfoMessageSpots : public platform::Behaviour<InfoMessageSpots> {
  public:
    struct Spot {
        platform::Ref<platform::GameObject> panel;
        float y;
    };
    // Searched in order: the panels that lie on top of others first.
    std::vector<Spot> Spots;
    float DefaultY = 0;

    float LineNow() const;
};

}  // namespace gulpo
