#include "meta/AdManager.hpp"

#include "platform/Log.hpp"

namespace gulpo {

bool AdManager::PlayAdd(AddType addType) {
    if (addType == AddType::Video || addType == AddType::Reward)
        platform::Log::Info("Advert requested: " + videoID + " (no advertising service yet)");
    return false;
}

}  // namespace gulpo
