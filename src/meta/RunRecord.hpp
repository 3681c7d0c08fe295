#pragma once

#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "meta/RunSeed.hpp"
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

    // The record as the game sends it: the fields below, in their order.
    nlohmann::ordered_json ToJson() const;
    // Its text; bytes of a damaged save that are not UTF-8 go out as U+FFFD instead of throwing.
    std::string Text() const;

    // Each field of the record, once, with its key and the bounds the format allows: the game's
    // writer (ToJson) and the service's reader (RecordJson) both walk this, in the order the
    // record has always been written. R is RunRecord or const RunRecord; W is the walker:
    // Text, Whole (an integer type), Number (double), Float, Bool, Choice (an enum by name),
    // Object and Together (fields written only when `written`, read when any of them is there),
    // and the lists Scores, Inputs and Checkpoints.
    template <class R, class W>
    static void Fields(R& r, W& w) {
        w.Text("build", r.build, 64);
        w.Text("player", r.player, RunSeed::kMaxPlayerIdLength, &RunSeed::ValidPlayerId,
               "player is not a player id");
        w.Text("nonce", r.nonce, RunSeed::kNonceLength, &RunSeed::ValidNonce, "nonce is not 16 hex digits");
        w.Whole("seed", r.seed, 0, (int64_t(1) << 53) - 1);
        // Only a daily run has them, so an ordinary record stays as it always was.
        w.Together(!r.daily.empty(), [&] {
            w.Text("daily", r.daily, 10, &RunSeed::ValidDay, "daily is not a day (YYYY-MM-DD)");
            w.Text("ticket", r.ticket, 128);
        });
        w.Object("start", [&] {
            w.Choice("phase", r.phase, kPhaseNames, 16, "unknown start phase");
            w.Number("gameTime", r.clock.gameTime);
            w.Number("physicsAccumulator", r.clock.physicsAccumulator);
            w.Float("frameDelta", r.clock.frameDelta);
            w.Bool("touching", r.touchingAtStart);
            w.Whole("maxHp", r.maxHp, 0, INT_MAX);
            w.Whole("multiplier", r.multiplier, 0, INT_MAX);
            w.Whole("extraLives", r.extraLives, INT_MIN, INT_MAX);
            w.Whole("highScore", r.highScore, 0, INT_MAX);
            w.Whole("money", r.money, 0, INT_MAX);
            w.Text("skinData", r.skinData, 64);
            w.Whole("skin", r.skin, -2, 12);
            w.Bool("dezori", r.dezori);
            w.Object("carry", [&] {
                w.Float("velocityX", r.carry.velocityX);
                w.Float("velocityY", r.carry.velocityY);
                w.Float("gravity", r.carry.gravity);
                w.Float("forceUp", r.carry.forceUp);
                w.Float("forceDown", r.carry.forceDown);
                w.Whole("nextLevelSpeed", r.carry.nextYSpeedIncreaseFromSpeedX, 0, 1000);
                w.Whole("level", r.carry.level, 0, 0xFFFF);
            });
            w.Whole("levelUpScore", r.levelUpScore, 0, INT_MAX);
            // The format's own bound; how many a run can start with is the start bounds' to say.
            w.Scores("rivals", r.rivals, 100);
        });
        w.Inputs("inputs", r.inputs);
        // One for every stretch of the end's frame (CheckpointsFor): the reader checks them last.
        w.Checkpoints("checkpoints", r.checkpoints);
        w.Object("end", [&] {
            w.Whole("frame", r.endFrame, 0, UINT32_MAX);
            w.Whole("score", r.score, 0, INT_MAX);
        });
    }

    struct PhaseName {
        StartPhase value;
        const char* name;
    };
    static constexpr PhaseName kPhaseNames[] = {{StartPhase::BetweenFrames, "between"},
                                                {StartPhase::InputStep, "input"},
                                                {StartPhase::RunIn, "runin"}};
};

}  // namespace gulpo
