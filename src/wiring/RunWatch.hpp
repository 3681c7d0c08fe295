#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "meta/RunRecord.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Scene.hpp"
#include "player/PlayerMotor.hpp"

namespace platform {
struct WatchedRun;
}

namespace gulpo {

class ReplayDriver;

// Watching a board's run ("GLEDAJ"): the service's record flown again in the live game, from its
// start state and seed, with the record's inputs only, at 1x, 2x or 4x (whole frames more per
// shown frame: the run itself is the same). Nothing of the watched run is the player's: his
// state is put aside at the start and comes back at the end or the way out, and while it is
// away nothing is saved. The end shows the run's score beside the board's and the board again.
class RunWatch : public platform::Behaviour<RunWatch> {
  public:
    static platform::Ref<RunWatch> Instance;

    // Over the run while watching: a dimmed blocker that takes every press, the speed, NAZAD and
    // the line that says whose run it is (set by the layout).
    platform::Ref<platform::GameObject> Overlay;
    platform::Ref<platform::GameObject> SpeedButton;
    platform::Ref<platform::GameObject> NoteText;

    static constexpr int kSpeeds[] = {1, 2, 4};

    void Awake() override;
    void Update() override;
    void LateUpdate() override;

    // A board row's run: fetched from the service, then watched (the board says meanwhile).
    void Watch(const std::string& run, int64_t boardScore, const std::string& name = "");
    // A fetched record: watched from the next frame on, or refused with the line that says why
    // (shown on the board; empty when it is watched).
    std::string Play(const platform::WatchedRun& fetched, int64_t boardScore, const std::string& name = "");
    // The way out at any moment (NAZAD, the back key): the player's own state back, the board.
    void Leave();
    void NextSpeed();
    void SetSpeed(int framesPerShown);
    // Frames the loop runs for each one it shows (1 unless watching).
    int speed() const { return active() ? speed_ : 1; }
    // A run is being watched (from its start to its end or the way out).
    bool active() const { return state_ != State::Idle && state_ != State::Loading; }
    bool loading() const { return state_ == State::Loading; }

    // The loop's step before each frame: the start and the pauses the record made between frames.
    void BeforeFrame();
    // The watched run's end (the run's end hook while watching).
    void Ended(int score);

    struct Outcome {
        bool ended = false;
        uint32_t endFrame = 0;
        int score = 0;
        int64_t boardScore = 0;
    };
    // How the last watch ended (ended is false after the way out).
    const Outcome& last() const { return last_; }

  private:
    enum class State { Idle, Loading, Starting, Watching };
    struct Stash {
        int money = 0, lives = 0, multiplier = 1, maxHp = 30, highScore = 0, flownHighScore = 0;
        std::string skinData;
        int skin = -1;
        bool dezori = false;
        PlayerMotor::Carry carry;
        int levelUpScore = 5;
        platform::Scene::Clock clock;
        platform::Random random;
        uint64_t frame = 0;
    };
    void Begin();
    void Finish(const std::string& line);
    void Say(platform::GameObject* text, const std::string& line);
    void ShowSpeed();

    State state_ = State::Idle;
    std::string loadingRun_;
    RunRecord record_;
    std::shared_ptr<ReplayDriver> driver_;
    bool dropDriver_ = false;
    bool startBetween_ = false;
    bool touchSet_ = false;
    std::optional<Stash> stash_;
    int speed_ = 1;
    int64_t boardScore_ = 0;
    std::string name_;
    Outcome last_;
};

}  // namespace gulpo
