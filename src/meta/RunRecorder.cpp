/*
 * Writes a run down as its start state, the changes of touch, the pauses, and a hash of the game
 * state at fixed intervals. Begin fills the record and seeds the scene's random generator, Update
 * adds touches and checkpoints, Pause adds its codes, and End closes the record and makes the
 * checkpoint count fit the length. With a record armed by ArmReplay, Begin first puts that
 * record's start into the game and then records as usual, so the checkpoints of both runs can be
 * compared.
 */
#include "meta/RunRecorder.hpp"

#include <algorithm>
#include <climits>
#include <cstring>

#include "meta/CloudOneServices.hpp"
#include "meta/DailyChallenge.hpp"
#include "meta/RunSeed.hpp"
#include "meta/RunStartBounds.hpp"
#include "platform/core/Scene.hpp"
#include "platform/input/Input.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"

namespace gulpo {

platform::Ref<RunRecorder> RunRecorder::Instance;

namespace {
// A record's frames stay well inside 32 bits: longer runs are simply not recorded further.
constexpr uint64_t kMaxFrames = 60ull * 60 * 60 * 24;
}  // namespace

void RunRecorder::Awake() {
    Instance = SelfRef<RunRecorder>();
}

// Between frames the next frame is meant, so the count is one higher: with beginFrame_ at 100 and
// a frame count of 140 this gives 40 inside the frame and 41 after it. The cap holds the number at
// 5,184,000.
uint32_t RunRecorder::RunFrame() const {
    platform::Scene& s = scene();
    uint64_t f = s.frameCount() + (s.phase() == platform::Scene::Phase::Between ? 1 : 0);
    return uint32_t(std::min<uint64_t>(f - beginFrame_, kMaxFrames));
}

void RunRecorder::Begin() {
    platform::Scene& s = scene();
    using Phase = platform::Scene::Phase;
    RunRecord r;
    r.build = BuildId;
    r.phase = s.phase() == Phase::Between  ? RunRecord::StartPhase::BetweenFrames
              : s.phase() == Phase::Input ? RunRecord::StartPhase::InputStep
                                          : RunRecord::StartPhase::RunIn;
    TheGameManager& gm = *TheGameManager::Instance;
    PlayerMotor& player = *Reference::Instance->PlayerMotor;
    if (replay_) {
        // Resume the recorded moment: same state, seed, clock and touch in this frame.
        const RunRecord& p = *replay_;
        s.SetClock(p.clock);
        r.player = p.player;
        r.nonce = p.nonce;
        r.seed = p.seed;
        r.daily = p.daily;
        r.ticket = p.ticket;
        if (r.phase != RunRecord::StartPhase::BetweenFrames)
            platform::Input::Of(s).LatchThisFrame(p.touchingAtStart);
        gm.MaxHP = p.maxHp;
        gm.ScoreMultiplier = p.multiplier;
        gm.GulpoExtraLives = p.extraLives;
        gm.HighScore = p.highScore;
        gm.SetMoney(p.money);
        gm.SkinData = p.skinData;
        player.SetSkin(p.skin);
        player.DezoriMode = p.dezori;
        player.SetRunCarry(p.carry);
        Reference::Instance->UIManager->SetTriggerGameUIScoreAnimation(p.levelUpScore);
        r.rivals = p.rivals;
        // p refers into replay_, so the reset must come after its last use.
        replay_.reset();
    } else {
        // The world belongs to the player who flies it (see RunSeed).
        r.player = CloudOneServices::Instance ? CloudOneServices::Instance->PlayerId() : "";
        // Drawn before Seed below, so the nonce comes from the generator's earlier state.
        r.nonce = RunSeed::Nonce(s.random().NextSeed());
        r.seed = RunSeed::Derive(r.player, r.nonce);
        // A daily run flies the day's world, the same for everyone, from the equal start.
        if (DailyChallenge::Instance) r.daily = DailyChallenge::Instance->BeginRun();
        // An empty day means no daily run. A day replaces the derived seed, while the nonce stays
        // in the record.
        if (!r.daily.empty()) {
            r.seed = RunSeed::Daily(r.daily);
            r.ticket = DailyChallenge::Instance->TicketFor(r.daily);
        }
        if (CloudOneServices::Instance)
            for (const CloudOneServices::Rival& rival : CloudOneServices::Instance->Rivals) {
                if (r.rivals.size() == RunStartBounds::kMaxRivals) break;
                r.rivals.push_back(int(std::clamp<int64_t>(rival.score, 0, INT_MAX)));
            }
    }
    s.random().Seed(r.seed);
    r.clock = s.clock();
    r.touchingAtStart =
        r.phase != RunRecord::StartPhase::BetweenFrames && platform::Input::Of(s).IsTouching();
    // Read back from the game in both cases, so the record of a replay shows what was really set.
    r.maxHp = gm.MaxHP;
    r.multiplier = gm.ScoreMultiplier;
    r.extraLives = gm.GulpoExtraLives;
    r.highScore = gm.HighScore;
    r.money = gm.Money();
    r.skinData = gm.SkinData;
    r.skin = player.SkinIndex();
    r.dezori = player.DezoriMode;
    r.carry = player.RunCarry();
    r.levelUpScore = Reference::Instance->UIManager->TriggerGameUIScoreAnimation();
    record_ = std::move(r);
    beginFrame_ = s.frameCount();
    nextCheckpoint_ = RunRecord::kCheckpointFrames;
    lastTouching_ = record_.touchingAtStart;
    recording_ = true;
    ++runs_;
}

void RunRecorder::Update() {
    if (!Instance) Instance = SelfRef<RunRecorder>();
    if (!recording_) return;
    uint32_t f = RunFrame();
    // A loop, so that a jump over several intervals still leaves one mark for each, all hashed
    // from the present state.
    while (nextCheckpoint_ <= f) {
        record_.checkpoints.push_back(Checkpoint(nextCheckpoint_));
        nextCheckpoint_ += RunRecord::kCheckpointFrames;
    }
    bool touching = platform::Input::Of(scene()).IsTouching();
    // At frame 0 touchingAtStart already tells the touch. Later only a change is written: a finger
    // held from the start and lifted at frame 30 gives one entry, 30 with TouchUp.
    if (f == 0 || touching == lastTouching_) return;
    lastTouching_ = touching;
    record_.inputs.push_back({f, touching ? RunRecord::Code::TouchDown : RunRecord::Code::TouchUp});
}

uint32_t RunRecorder::Checkpoint(uint32_t frame) const {
    // FNV-1a over values that any difference in the flight soon reaches.
    uint32_t h = 2166136261u;
    auto mix = [&h](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xff;
            h *= 16777619u;
        }
    };
    // The floats' bits (memcpy: the browser's library has no std::bit_cast).
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    const TheGameManager& gm = *TheGameManager::Instance;
    platform::Vec3 p = Reference::Instance->PlayerMotor->transform().position();
    // The order of these values is part of the result: a build that mixes them differently gives
    // other checkpoints for the same flight.
    mix(frame);
    mix(uint32_t(gm.Score()));
    mix(uint32_t(gm.Money()));
    mix(bits(gm.HP()));
    mix(uint32_t(gm.GulpoExtraLives));
    mix(bits(p.x));
    mix(bits(p.y));
    return h;
}

void RunRecorder::Pause() {
    if (!recording_) return;
    bool between = scene().phase() == platform::Scene::Phase::Between;
    // A pause after frame 40 is stored as 41 with PauseBetweenFrames, one during it as 40 with
    // PauseInFrame.
    record_.inputs.push_back(
        {RunFrame(), between ? RunRecord::Code::PauseBetweenFrames : RunRecord::Code::PauseInFrame});
}

void RunRecorder::End(int score) {
    if (!recording_) return;
    recording_ = false;
    record_.ended = true;
    record_.endFrame = RunFrame();
    record_.score = score;
    // Exactly one checkpoint for each whole stretch before the end frame.
    std::vector<uint32_t>& marks = record_.checkpoints;
    // Marks too many are dropped; missing ones are hashed from the end state, as when the end
    // comes before this frame's Update. RunRecordJson::Parse refuses any other count.
    size_t wanted = RunRecord::CheckpointsFor(record_.endFrame);
    if (marks.size() > wanted) marks.resize(wanted);
    while (marks.size() < wanted) marks.push_back(Checkpoint(uint32_t(marks.size() + 1) * RunRecord::kCheckpointFrames));
}

}  // namespace gulpo
