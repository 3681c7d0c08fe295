#pragma once

#include <functional>
#include <string>

namespace platform {

// An advertising service: full-screen adverts shown over the game, asked for by placement.
class Adverts {
  public:
    virtual ~Adverts() = default;

    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    // Asks for an advert of that placement; whether one shows is answered by IsShowing.
    virtual void Show(const std::string& placement) = 0;
    virtual bool IsShowing() const = 0;

    // Runs when an advert has been watched to its end, with its placement.
    std::function<void(const std::string& placement)> onWatched;
};

}  // namespace platform
