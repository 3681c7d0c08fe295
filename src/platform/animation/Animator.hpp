#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"

namespace platform {

// One named animation state: a short timeline of property tracks applied to the object.
// Keys of a track interpolate linearly (active keys step); before the first key a track holds the
// first key's value, after the last the last one's.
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
        Color color;  // replaces the tint (sprite, image or text colour), alpha included
    };
    struct AlphaKey {
        float time;
        float alpha;  // multiplies the tint's alpha (the colour track's, else the one at the start)
    };
    struct ActiveKey {
        float time;
        bool active;  // sets the active flag of each of the object's children
    };

    std::string name;
    float length = 1;
    bool loop = false;
    // After a one-shot state ends the object goes back to how it was when the state began;
    // without this it keeps its last pose until the next Play, which starts from how it was.
    bool restoreAtEnd = true;
    // Runs on unscaled frame time, so a UI flourish still plays while the game is paused.
    bool unscaledTime = false;
    // A one-shot state asked for again while it runs starts over; without this it runs on, so a
    // state requested every frame repeats while it is asked for and ends soon after.
    bool restartOnPlay = true;
    std::vector<ScaleKey> scale;
    std::vector<OffsetKey> offset;
    std::vector<ColorKey> color;
    std::vector<AlphaKey> alpha;
    std::vector<ActiveKey> active;
};

// Plays named states on its object: its transform, the colour of its SpriteRenderer, UIImage and
// UIText, and its children's active flags. Play of a one-shot state restarts it; Play of the
// looping state that already runs leaves it running. Time is the scene's scaled frame time (a
// paused game freezes its states) unless the clip asks for unscaled time.
//
// Sharing properties with game code: a state only touches what it keys (a scale axis whose keys
// differ from 1 somewhere, an offset axis whose keys differ from 0, the colour channels of a colour
// or alpha track, the children's flags of an active track). On those, a value the game writes while
// the state runs becomes the new base the track applies to (a bar the game sizes each frame still
// pulses around its current size), and a value the game wrote last is kept when the state restores.
// The pose is applied after every frame update (LateUpdate), so game writes of the frame count.
// Do not key the offset of an object that a physics body moves: animate a child of it instead.
class Animator : public Behaviour<Animator> {
  public:
    // A state of the same name replaces the earlier one.
    void AddState(std::shared_ptr<const AnimationClip> clip);
    bool HasState(const std::string& name) const;
    // False (and one error line naming the object and the state) for an unknown state.
    bool Play(const std::string& name);
    // Puts back what the running state changed and stops it.
    void Stop();

    // The state started last (it may have ended; see isPlaying), empty before any and after Stop.
    const std::string& currentState() const;
    bool isPlaying() const;
    // How many times Play started or restarted a state; lets tests see a cue even when it is over.
    int playCount(const std::string& name) const;

    void Update() override;
    void LateUpdate() override;

  private:
    struct State {
        std::shared_ptr<const AnimationClip> clip;
        bool scaleAxes[3] = {};
        bool offsetAxes[3] = {};
    };
    // The tint of one kind of colour component on the object, captured when the state began.
    struct Tint {
        bool present = false;
        Color base, written;
    };
    static constexpr int kTintKinds = 3;

    Color* TintOf(int kind) const;
    void Begin();
    void Apply(float t);
    void Restore();

    std::map<std::string, State, std::less<>> states_;
    std::map<std::string, int, std::less<>> playCounts_;
    State current_;
    std::string currentName_;
    float time_ = 0;
    bool playing_ = false;
    // A one-shot that does not restore has ended and its last pose is kept on the object.
    bool holding_ = false;
    // Base values the tracks apply to, and what the animator wrote last (a difference means the
    // game wrote the property since).
    Vec3 baseScale_, writtenScale_, basePosition_, writtenPosition_;
    Tint tints_[kTintKinds];
    std::vector<bool> childBase_, childWritten_;
};

}  // namespace platform
