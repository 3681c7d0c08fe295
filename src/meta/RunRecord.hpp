#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Json.hpp"
#include "platform/core/Scene.hpp"
#include "player/PlayerMotor.hpp"

namespace gulpo {

// Everything it takes to play one run again and get the same score: the build, the seed the game
// was reseeded with at the start (made from the player's id and the run's nonce, see RunSeed), the
// state the run started from, every input with its frame, and a checkpoint of the game's state
// every kCheckpointFrames frames, so a replay that goes another way stops where it parts.
// Frames count from the run's start: frame 0 is the frame the run started in (when it started
// inside a frame), frame 1 the first whole frame.
struct RunRecord {
    enum class Code { TouchUp = 0, TouchDown = 1, PauseBetweenFrames = 2, PauseInFrame = 3 };
    struct Input {
        uint32_t frame = 0;
        Code code = Code::TouchUp;
        bool operator==(const Input&) const = default;
    };
    // Where the run was started: a script between frames, a control in the input step, or the
    // run-in flight's end in the update step.
    enum class StartPhase { BetweenFrames, InputStep, RunIn };

    // A checkpoint for each of the frames 300, 600, ... before the end frame: five seconds of play.
    static constexpr uint32_t kCheckpointFrames = 300;
    static constexpr uint32_t CheckpointsFor(uint32_t endFrame) {
        return endFrame == 0 ? 0 : (endFrame - 1) / kCheckpointFrames;
    }

    std::string build;
    std::string player;  // the player the seed was made for (empty: flown before registration)
    std::string nonce;
    uint64_t seed = 0;
    // A daily challenge's run: its UTC day (the seed is that day's, see RunSeed::Daily) and the
    // ticket the service gave this player for it; both empty for an ordinary run.
    std::string daily;
    std::string ticket;
    StartPhase phase = StartPhase::BetweenFrames;
    platform::Scene::Clock clock;
    bool touchingAtStart = false;
    // The game state at the start.
    int maxHp = 30;
    int multiplier = 1;
    int extraLives = 0;
    int highScore = 0;
    int money = 0;
    std::string skinData;
    int skin = -1;
    bool dezori = false;
    PlayerMotor::Carry carry;
    int levelUpScore = 5;  // the score of the next level-up (it carries over from earlier runs)
    // Leaderboard scores the run could pass, lowest first (they place the race-car tape).
    std::vector<int> rivals;
    std::vector<Input> inputs;
    std::vector<uint32_t> checkpoints;
    // The end: the frame in which the run ended and its score.
    bool ended = false;
    uint32_t endFrame = 0;
    int score = 0;

    platform::Json ToJson() const;
    static const char* PhaseName(StartPhase p);
};

}  // namespace gulpo
