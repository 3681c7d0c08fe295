/*
 * Passes advert requests to the advertising service and holds a lucky draw when a rewarded advert
 * has been watched. Start settles the game identifier, initializes the service with it and
 * registers the watched callback, which is the link from the rewarded placement to RewardPlayer.
 * The methods that show adverts go through Request, which drops the call with a log line when
 * there is no service or a run is being played.
 */
#include "meta/AdManager.hpp"

#include <algorithm>
#include <cstdint>
#include <variant>

#include "cues/AnimationPlayer.hpp"
#include "cues/AudioManager.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Transform.hpp"
#include "platform/store/PrefsStore.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/ParticleManager.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"

namespace gulpo {

void AdManager::Start() {
    const auto& values = platform::PrefsStore::Of(scene()).values();
    if (auto it = values.find(kGameIdSetting); it != values.end()) {
        std::string stored = std::holds_alternative<int64_t>(it->second)
                                 ? std::to_string(std::get<int64_t>(it->second))
                                 : std::get<std::string>(it->second);
        // Between 1 and 20 decimal digits pass. A stored number 42 becomes "42" and is taken,
        // while -5 becomes "-5", fails on the minus sign and leaves the default in gameId_.
        bool digits = !stored.empty() && stored.size() <= 20 &&
                      std::all_of(stored.begin(), stored.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits)
            gameId_ = stored;
        else
            platform::Log::Error(std::string("Adverts: the setting ") + kGameIdSetting +
                                 " is not a decimal number; the default game identifier is used");
    }
    if (!Service) {
        platform::Log::Info("Adverts: no advertising service; adverts are off");
        return;
    }
    Service->Initialize(gameId_, false);
    // The callback holds a handle rather than a raw pointer, so an answer that arrives after this
    // component is gone is ignored.
    platform::Ref<AdManager> self = SelfRef<AdManager>();
    Service->onWatched = [self](const std::string& placement) {
        if (self && placement == self->rewardedVideoID) self->RewardPlayer();
    };
}

void AdManager::Request(const std::string& placement) {
    if (!Service) {
        platform::Log::Info("Adverts: " + placement + " asked for with no advertising service");
        return;
    }
    if (TheGameManager::Instance && TheGameManager::Instance->IsPlaying) {
        platform::Log::Info("Adverts: no " + placement + " advert during a run");
        return;
    }
    Service->Show(placement);
}

bool AdManager::PlayAdd(AddType addType) {
    if (addType == AddType::Video || addType == AddType::Reward) Request(videoID);
    return Service && Service->IsShowing();
}

void AdManager::ShowVideoAdd() {
    Request(videoID);
}

void AdManager::ShowRewardedVideoAdd() {
    Request(rewardedVideoID);
    Reference::Instance->UIManager->EnableResetUIRewardedAddBtn(false);
}

void AdManager::RewardPlayer() {
    Reference& ref = *Reference::Instance;
    // Only a drawn 1 wins; another result shows a message and leaves the score alone. On a win the
    // score is doubled before the high score display is refreshed.
    if (scene().random().Range(1, 4) != 1) {
        ref.AnimationPlayer->PlayInfoMassageAnimation("E jesi peh...");
        return;
    }
    TheGameManager::Instance->DoubleScoreAfterRun();
    ref.UIManager->SetHighScore();
    ref.AudioManager->PlaySong("200eura");
    platform::Vec3 at = ref.PlayerMotor->transform().position();
    ref.ParticleManager->SpawnMoneyExposion(at.x, at.y, at.z);
    ref.AnimationPlayer->PlayInfoMassageAnimation("KAKAVA SRECA DOBIO SI 1/4 SANSU I SKOR SE POVECAO 2X!!!");
}

}  // namespace gulpo
