#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "meta/GhostPath.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"
#include "platform/render/Sprite.hpp"

namespace platform {
class SpriteLibrary;
}

namespace gulpo {

// The daily challenge's ghost: a see-through Gulpo flying the path of the day's leader (the
// player's own best when the player leads), frame for frame of the run. It has no body and only
// reads the run's frame, so the run flies the same with it or without it.
class Ghost : public platform::Behaviour<Ghost> {
  public:
    static platform::Ref<Ghost> Instance;
    static constexpr float kAlpha = 0.4f;

    platform::SpriteLibrary* Sprites = nullptr;  // the looks' sprites by name

    void Awake() override;
    void Update() override;

    // At a daily run's start: the last path goes; the day's leader's is asked for when online.
    void Fetch(const std::string& day);
    // The path to fly (GhostPath text); false, and no ghost, for one that is not a path.
    bool SetPath(const std::string& text);
    // The ghost is shown this frame.
    bool flying() const { return flying_; }

  private:
    GhostPath path_;
    std::vector<platform::SpriteRef> looks_;
    uint64_t asked_ = 0;  // the fetch whose answer counts
    int shownLook_ = -1;
    bool flying_ = false;
};

}  // namespace gulpo
