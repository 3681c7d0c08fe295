#pragma once

#include <string>

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"
#include "platform/services/Adverts.hpp"

namespace gulpo {

// Advert calls: the plain video advert, the rewarded one on the after-run screen, and the lucky
// draw that a rewarded advert watched to its end pays.
class AdManager : public platform::Behaviour<AdManager> {
  public:
    enum class AddType { Video = 0, Reward = 1 };

    std::string videoID = "video";
    std::string rewardedVideoID = "rewardedVideo";
    // The advertising service, wired in the scene.
    platform::Ref<platform::Adverts> Service;

    // The advertising game identifier, a deployment setting: the store's text under this key when
    // present, else the default.
    static constexpr const char* kGameIdSetting = "AdvertsGameId";
    static constexpr const char* kDefaultGameId = "4817325";

    void Start() override;

    // Requests the video placement; answers whether an advert is showing right after.
    bool PlayAdd(AddType addType);
    void ShowVideoAdd();
    void ShowRewardedVideoAdd();
    void RewardPlayer();
    AdManager* GetReference() { return this; }

    const std::string& gameId() const { return gameId_; }

  private:
    // Never during a run: the request is dropped with a log line.
    void Request(const std::string& placement);

    std::string gameId_ = kDefaultGameId;
};

}  // namespace gulpo
