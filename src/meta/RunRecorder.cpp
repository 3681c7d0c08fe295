#include "meta/RunRecorder.hpp"

#include <algorithm>
#include <climits>

#include "core/Reference.hpp"
#include "core/TheGameManager.hpp"
#include "meta/CloudOneServices.hpp"
#include "platform/core/Scene.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"

namespace gulpo {

platform::Ref<RunRecorder> RunRecorder::Instance;

namespace {
// A record's frames stay well inside 32 bits: longer runs are simply not recorded further.
constexpr uint64_t kMaxFrames = 60ull * 60 * 60 * 24;
}  // namespace

void RunRecorder::Awake() {
    Instance = SelfRef<RunRecorder>();
}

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
        r.seed = p.seed;
        if (r.phase != RunRecord::StartPhase::BetweenFrames) s.input().LatchThisFrame(p.touchingAtStart);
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
        replay_.reset();
    } else {
        r.seed = s.random().NextSeed();
        for (const CloudOneServices::Rival& rival : CloudOneServices::Instance->Rivals)
            r.rivals.push_back(int(std::clamp<int64_t>(rival.score, 0, INT_MAX)));
    }
    s.random().Seed(r.seed);
    r.clock = s.clock();
    r.touchingAtStart = r.phase != RunRecord::StartPhase::BetweenFrames && s.input().IsTouching();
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
    lastTouching_ = record_.touchingAtStart;
    recording_ = true;
    ++runs_;
}

void RunRecorder::Update() {
    if (!Instance) Instance = SelfRef<RunRecorder>();
    if (!recording_) return;
    uint32_t f = RunFrame();
    bool touching = scene().input().IsTouching();
    if (f == 0 || touching == lastTouching_) return;
    lastTouching_ = touching;
    record_.inputs.push_back({f, touching ? RunRecord::Code::TouchDown : RunRecord::Code::TouchUp});
}

void RunRecorder::Pause() {
    if (!recording_) return;
    bool between = scene().phase() == platform::Scene::Phase::Between;
    record_.inputs.push_back(
        {RunFrame(), between ? RunRecord::Code::PauseBetweenFrames : RunRecord::Code::PauseInFrame});
}

void RunRecorder::End(int score) {
    if (!recording_) return;
    recording_ = false;
    record_.ended = true;
    record_.endFrame = RunFrame();
    record_.score = score;
}

}  // namespace gulpo
