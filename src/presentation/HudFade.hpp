#pragma once

#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Ref.hpp"
#include "platform/ui/UIGroup.hpp"

namespace gulpo {

// Fades the in-game displays the player flies under (the HP bar at the top border, the money at
// the bottom), so he stays in sight; they come back once he has passed.
class HudFade : public platform::Behaviour<HudFade> {
  public:
    // A part of the display: a rect of the canvas (units, origin at the centre, y up) and the
    // objects drawn there, faded together through their UIGroups.
    struct Region {
        platform::Vec2 min, max;
        std::vector<platform::Ref<platform::GameObject>> members;
        float alpha = 1;
    };
    std::vector<Region> Regions;
    float FadedAlpha = 0.4f;  // while he is under it
    float FadeSpeed = 4;      // alpha per second, either way

    void Start() override;
    void Update() override;

    // The player's box on the canvas, from the main camera; false without a player or camera.
    bool PlayerOnCanvas(platform::Vec2& min, platform::Vec2& max) const;

  private:
    platform::Ref<platform::GameObject> Player;
    // Each region's member groups, found once, and the alpha last given them: most frames
    // change none.
    struct Given {
        std::vector<platform::Ref<platform::UIGroup>> groups;
        float alpha = -1;
    };
    std::vector<Given> given_;
};

}  // namespace gulpo
