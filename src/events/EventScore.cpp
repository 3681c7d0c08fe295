#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "cues/AnimationPlayer.hpp"
#include "events/Event.hpp"
#include "events/EventContext.hpp"
#include "platform/core/Scene.hpp"
#include "platform/ui/UIText.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/ExtraScoreMotor.hpp"
#include "presentation/UIManager.hpp"
#include "state/Resources.hpp"

// The extra points of every food contact: the mode's bonus and the floating "+N" text.

namespace gulpo {

using namespace event_context;

namespace {

// The "+N" text's colour: its gradient and the points it may show, drawn from min to max - 1.
struct ScoreText {
    std::string_view color;
    int min, max;
    platform::GradientRef Resources::*gradient;
};

constexpr ScoreText kScoreTexts[] = {
    {"green", 1, 25, &Resources::Green1},
    {"red", 1, 10, &Resources::Green2},
};

}  // namespace

void Event::RewardPlayerIfInSpecialMode() {
    PlayerMotor& player = *Managers().PlayerMotor;
    platform::Random& rng = scene().random();
    int bonus = 0;
    if (player.ProteinMode)
        bonus = rng.Range(1, 50);
    else if (player.GetMode() == "car")
        bonus = rng.Range(15, 74);
    else if (player.UltimateMode)
        bonus = rng.Range(50, 500);
    else if (player.PufoMode)
        bonus = rng.Range(1, 249);
    TheGameManager& gm = GameState();
    gm.SetScore(int64_t(gm.Score()) + bonus);
    Managers().UIManager->SetScore();
    Managers().AnimationPlayer->PlayUltimateScoreAnimation(bonus);
}

// Under the score and its high-score bar, and beside the "+N" texts still floating there rather
// than on top of them.
platform::Vec3 Event::FreeSpotForScoreText(platform::GameObject* screen, float x) const {
    // Spots in lanes under the bar, the upper rows first; of the free ones, the nearest to x.
    constexpr float kTopY = 285, kRowStep = 60, kLaneStep = 100, kReach = 400, kApartX = 90, kApartY = 55;
    constexpr int kRows = 3;
    std::vector<platform::Vec3> taken;
    if (screen)
        for (int i = 0; i < screen->transform().childCount(); ++i) {
            platform::GameObject* c = screen->transform().GetChild(i);
            if (c && !c->IsBeingDestroyed() && c->GetComponent<ExtraScoreMotor>())
                taken.push_back(c->transform().localPosition());
        }
    float nearestLane = std::clamp(std::round(x / kLaneStep) * kLaneStep, -kReach, kReach);
    platform::Vec3 best{nearestLane, kTopY, 0};
    float bestCost = std::numeric_limits<float>::infinity();
    for (int row = 0; row < kRows; ++row)
        for (float lane = -kReach; lane <= kReach; lane += kLaneStep) {
            float y = kTopY - kRowStep * float(row);
            bool free = true;
            for (const platform::Vec3& p : taken)
                if (std::fabs(p.x - lane) < kApartX && std::fabs(p.y - y) < kApartY) free = false;
            float cost = std::fabs(lane - x) + 10000.0f * float(row);
            if (free && cost < bestCost) {
                bestCost = cost;
                best = {lane, y, 0};
            }
        }
    return best;
}

void Event::SpawnExtraScoreText(const std::string& color) {
    platform::Random& rng = scene().random();
    const Resources& r = *Resources::Instance;
    int x = rng.Range(-141, 140);
    platform::GameObject* screen = Managers().UIManager->GetUI("game");
    platform::Vec3 at = FreeSpotForScoreText(screen, float(x));
    platform::GameObject& text = scene().Instantiate(*r.ExtraScorePrefab, at, 0);
    text.transform().SetParent(screen);
    text.transform().SetLocalPosition(at);
    auto* label = &text.Require<platform::UIText>();
    // Another colour keeps the range of the text before it.
    for (const ScoreText& kind : kScoreTexts)
        if (kind.color == color) {
            extraScoreMin = kind.min;
            extraScoreMax = kind.max;
            label->gradient = r.*kind.gradient;
        }
    int n = rng.Range(extraScoreMin, extraScoreMax - 1);
    label->text = "+" + std::to_string(n);
    TheGameManager& gm = GameState();
    gm.SetScore(int64_t(gm.Score()) + n);
}

}  // namespace gulpo
