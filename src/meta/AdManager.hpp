#pragma once

#include <string>

#include "platform/Component.hpp"

namespace gulpo {

// Advert calls. Until the advertising service exists, requests are logged and no advert shows.
class AdManager : public platform::Behaviour<AdManager> {
  public:
    enum class AddType { Video = 0, Reward = 1 };

    std::string videoID = "video";
    std::string rewardedVideoID = "rewardedVideo";

    // Requests the video placement; answers whether an advert is showing right after.
    bool PlayAdd(AddType addType);
    AdManager* GetReference() { return this; }
};

}  // namespace gulpo
