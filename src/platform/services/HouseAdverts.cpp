/*
 * Shows house posters one at a time as adverts and reports each one that was watched to its end.
 * Show picks the next poster whose pictures loaded, sets the countdown and activates the overlay.
 * Update counts down and reveals the close control at zero; Close then hides the overlay and
 * passes the placement to onWatched. Initialize has to come first, as Show does nothing before it.
 */
#include "platform/services/HouseAdverts.hpp"

#include <cmath>

#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Transform.hpp"
#include "platform/ui/UIImage.hpp"
#include "platform/ui/UIText.hpp"

namespace platform {

void HouseAdverts::Initialize(const std::string& gameId, bool testMode) {
    initialized_ = true;
    Log::Info("Adverts: house adverts for game " + gameId + (testMode ? " (test mode)" : ""));
}

// Searches the poster and all its descendants; one sprite with an empty path rejects the whole
// poster. An image with no sprite set passes.
bool HouseAdverts::Loaded(const GameObject& poster) {
    for (const auto& c : poster.components())
        if (auto* img = dynamic_cast<UIImage*>(c.get()); img && img->sprite && img->sprite->path.empty())
            return false;
    for (int i = 0; i < poster.transform().childCount(); ++i)
        if (GameObject* child = poster.transform().GetChild(i); child && !Loaded(*child)) return false;
    return true;
}

void HouseAdverts::Show(const std::string& placement) {
    if (!initialized_) {
        Log::Info("Adverts: " + placement + " asked for before the service was initialised");
        return;
    }
    if (showing_) {
        Log::Info("Adverts: " + placement + " asked for while one shows; the one on show goes on");
        return;
    }
    int chosen = -1;
    for (size_t tried = 0; tried < posters.size() && chosen < 0; ++tried) {
        // nextPoster_ may equal the number of posters: after the last of three it is 3, and 3 % 3
        // starts again at 0.
        size_t k = (nextPoster_ + tried) % posters.size();
        if (!posters[k]) continue;
        if (Loaded(*posters[k]))
            chosen = int(k);
        else
            Log::Error("Adverts: the poster " + posters[k]->name + " could not be loaded; skipped");
    }
    if (chosen < 0) {
        Log::Error("Adverts: no poster could be loaded; no advert shown");
        return;
    }
    nextPoster_ = size_t(chosen) + 1;
    shownPoster_ = chosen;
    for (size_t k = 0; k < posters.size(); ++k)
        if (posters[k]) posters[k]->SetActive(int(k) == chosen);
    auto len = secondsByPlacement.find(placement);
    secondsLeft_ = len != secondsByPlacement.end() ? len->second : defaultSeconds;
    placement_ = placement;
    showing_ = true;
    if (closeButton) closeButton->SetActive(false);
    UpdateCountdown();
    // Activated last, when poster, caption and close control are already set for this advert.
    gameObject().SetActive(true);
}

void HouseAdverts::Update() {
    if (!showing_ || secondsLeft_ <= 0) return;
    secondsLeft_ -= scene().deltaTime();
    if (secondsLeft_ <= 0) {
        secondsLeft_ = 0;
        if (closeButton) closeButton->SetActive(true);
    }
    UpdateCountdown();
}

void HouseAdverts::UpdateCountdown() {
    if (!countdownText) return;
    // Rounded up, so 4.2 seconds show as 5 and 0 appears only when the time is over.
    if (auto* t = countdownText->GetComponent<UIText>()) t->text = caption(int(std::ceil(secondsLeft_)));
}

void HouseAdverts::Close() {
    if (!showing_) {
        Log::Info("Adverts: close pressed with no advert showing");
        return;
    }
    if (secondsLeft_ > 0) {
        Log::Info("Adverts: close pressed before the countdown ended");
        return;
    }
    showing_ = false;
    shownPoster_ = -1;
    gameObject().SetActive(false);
    // The state is cleared before the callback, so onWatched may call Show for the next advert.
    std::string watched = std::move(placement_);
    placement_.clear();
    if (onWatched) onWatched(watched);
}

std::string HouseAdverts::posterName() const {
    if (shownPoster_ < 0 || size_t(shownPoster_) >= posters.size() || !posters[size_t(shownPoster_)]) return {};
    return posters[size_t(shownPoster_)]->name;
}

}  // namespace platform
