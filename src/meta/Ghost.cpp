/*
 * Draws a recorded path beside the player during a daily run. Fetch drops the old path and asks
 * the service for the day's leader, SetPath decodes the answer and looks up its sprites, and
 * Update places the sprite by the recorder's current run frame. The sprite is hidden whenever one
 * of Update's conditions fails.
 */
#include "meta/Ghost.hpp"

#include "meta/CloudOneServices.hpp"
#include "meta/DailyChallenge.hpp"
#include "meta/RunRecorder.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/services/Leaderboard.hpp"
#include "player/PlayerMotor.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"

namespace gulpo {

platform::Ref<Ghost> Ghost::Instance;

void Ghost::Awake() {
    Instance = SelfRef<Ghost>();
    if (auto* look = gameObject().GetComponent<platform::SpriteRenderer>()) look->enabled = false;
}

void Ghost::Fetch(const std::string& day) {
    path_ = GhostPath();
    looks_.clear();
    // Each fetch gets a new number, even when no service is there to ask. If the answer to fetch 1
    // arrives after fetch 2 has begun, 1 no longer equals asked_ and the late path is ignored.
    uint64_t ask = ++asked_;
    CloudOneServices* cloud = CloudOneServices::Instance.Get();
    if (!cloud || !cloud->service) return;
    platform::Ref<Ghost> self = SelfRef<Ghost>();
    cloud->service->FetchDailyLeaderPath(day, [self, ask](bool ok, std::string text) {
        if (self && ok && self->asked_ == ask) self->SetPath(text);
    });
}

bool Ghost::SetPath(const std::string& text) {
    looks_.clear();
    shownLook_ = -1;
    if (!path_.Decode(text)) return false;
    for (const std::string& name : path_.looks()) {
        platform::SpriteRef s = Sprites ? Sprites->Find(name) : nullptr;
        // An empty entry is still pushed, so that indexes here match those in path_.looks().
        looks_.push_back(s);  // an unknown look is not drawn
    }
    return true;
}

void Ghost::Update() {
    auto* look = gameObject().GetComponent<platform::SpriteRenderer>();
    if (!look) return;
    RunRecorder* recorder = RunRecorder::Instance.Get();
    DailyChallenge* daily = DailyChallenge::Instance.Get();
    float x = 0, y = 0;
    uint8_t l = 0;
    // The order matters: the recorder is tested before it is used, and PositionAt fills x, y and l
    // before l is checked against looks_. After a failed decode looks_ is empty, so nothing is
    // shown.
    flying_ = TheGameManager::Instance->Settings.Ghosts && daily && daily->InRun() && recorder &&
              recorder->recording() && TheGameManager::Instance->IsPlaying &&
              path_.PositionAt(recorder->RunFrame(), x, y, l) && l < looks_.size();
    look->enabled = flying_;
    if (!flying_) return;
    if (int(l) != shownLook_) {
        shownLook_ = l;
        look->sprite = looks_[l];
    }
    PlayerMotor* player = Reference::Instance->PlayerMotor.Get();
    transform().SetPosition({x, y, player ? player->transform().position().z : 0});
    if (player) transform().SetLocalScale(player->transform().localScale());
}

}  // namespace gulpo
