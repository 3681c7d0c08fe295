#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.hpp"
#include "platform/Math.hpp"

namespace platform {

// One named animation state: a short timeline of property tracks applied to the object.
struct AnimationClip {
    struct ScaleKey {
        float time;
        Vec3 scale;  // multiplies the scale the object had when the state began
    };
    struct OffsetKey {
        float time;
        Vec3 offset;  // added to the local position the object had when the state began
    };
    struct ColorKey {
        float time;
        Color color;  // replaces the tint (sprite, image or text colour)
    };
    struct AlphaKey {
        float time;
        float alpha;
    };
    struct ActiveKey {
        float time;
        bool active;  // sets the active flag of each of the object's children
    };

    std::string name;
    float length = 1;
    bool loop = false;
    // After a one-shot state ends the object goes back to how it was when the state began.
    bool restoreAtEnd = true;
    std::vector<ScaleKey> scale;
    std::vector<OffsetKey> offset;
    std::vector<ColorKey> color;
    std::vector<AlphaKey> alpha;
    std::vector<ActiveKey> active;
};

// Plays named states on its object. Play of a one-shot state restarts it; Play of the looping
// state that already runs leaves it running. Tracks interpolate linearly between keys.
class Animator : public Behaviour<Animator> {
public:
    void AddState(std::shared_ptr<const AnimationClip> clip);
    bool HasState(const std::string& name) const;
    // False (and one error line naming the object and the state) for an unknown state.
    bool Play(const std::string& name);
    void Stop();

    const std::string& currentState() const;
    bool isPlaying() const;
    // How many times Play started a state; lets tests see a cue even when it is over.
    int playCount(const std::string& name) const;

    void Update() override;
};

}  // namespace platform
