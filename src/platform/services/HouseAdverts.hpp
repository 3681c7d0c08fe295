#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"
#include "platform/services/Adverts.hpp"

namespace platform {

// Our own adverts: a full-screen poster over the UI canvas with a countdown, and a close control
// that appears when the countdown ends. It sits on the overlay's root, which is active exactly
// while an advert shows; the posters are its children, shown one at a time in turn. The countdown
// runs in game time, so it stops while the game is paused.
class HouseAdverts : public Component, public Adverts {
  public:
    std::vector<Ref<GameObject>> posters;
    Ref<GameObject> countdownText;  // a UIText
    Ref<GameObject> closeButton;    // shown when the advert may be closed
    float defaultSeconds = 5;       // length of an advert, seconds of game time
    std::map<std::string, float> secondsByPlacement;
    // The countdown's caption for the whole seconds left (0: the advert may be closed).
    std::function<std::string(int secondsLeft)> caption = [](int s) { return std::to_string(s); };

    std::shared_ptr<Component> Clone() const override { return std::make_shared<HouseAdverts>(*this); }
    void Update() override;

    void Initialize(const std::string& gameId, bool testMode) override;
    void Show(const std::string& placement) override;
    bool IsShowing() const override { return showing_; }
    // The close control: ends an advert whose countdown is over.
    void Close();

    const std::string& placement() const { return placement_; }
    float secondsLeft() const { return secondsLeft_; }
    // The name of the poster on show, empty when none.
    std::string posterName() const;

  private:
    // False when a picture of the poster has no art to draw.
    static bool Loaded(const GameObject& poster);
    void UpdateCountdown();

    bool initialized_ = false;
    bool showing_ = false;
    std::string placement_;
    float secondsLeft_ = 0;
    size_t nextPoster_ = 0;
    int shownPoster_ = -1;
};

}  // namespace platform
