#include "presentation/GulpoTransition.hpp"

#include <cstdint>
#include <utility>

#include "cues/AudioManager.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/core/Scene.hpp"
#include "platform/physics/Rigidbody2D.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/Resources.hpp"

namespace gulpo {

platform::Sequence GulpoTransition::Spawn() {
    phase_ = Phase::Building;
    spawnPosition = {startX, startY, 1};
    platform::GameObject& figure =
        scene().Instantiate(*Resources::Instance->GulpoTransitionPrefab, spawnPosition, 0);
    platform::Random& rng = scene().random();
    float r = rng.Range(0.0f, 1.0f), g = rng.Range(0.0f, 1.0f), b = rng.Range(0.0f, 1.0f);
    figure.Require<platform::SpriteRenderer>().color = {r, g, b, 1};
    figure.Require<platform::Animator>().Play("GulpoTransitionAnimation");
    gulpos.push_back(figure.ref());
    startX += offsetX;
    // The count is tested before this figure is counted, so the very first one has a line of its own.
    if (rows != 0 && spawnCount % rows == 0) {
        startX = -12.5f;
        startY -= offsetY;
    }
    spawnCount += 1;
    co_await platform::EndOfFrame{};
    if (std::exchange(linkCancelled_, false)) co_return;  // skipped: the scatter has begun
    // Wide arithmetic: a scene that sets huge capacities must not overflow the product.
    if (int64_t(spawnCount) < int64_t(rows) * int64_t(collums))
        StartSequence(Spawn());
    else
        StartSequence(ClearGulpos());
}

platform::Sequence GulpoTransition::ClearGulpos() {
    phase_ = Phase::Scattering;
    platform::Random& rng = scene().random();
    for (const auto& figure : gulpos) {
        if (!figure) continue;
        auto& body = figure->Require<platform::Rigidbody2D>();
        body.SetGravityScale(0.1f);
        float a = rng.Range(-1.0f, 1.1f);
        float b = rng.Range(-1.0f, 1.1f);
        body.AddForce({a * 5000, b * 5000});
        figure->Require<platform::Animator>().Play("GulpoTransitionAnimation");
    }
    co_await platform::WaitSeconds{1};
    for (const auto& figure : gulpos)
        if (figure) scene().Destroy(*figure);
    Reference& ref = *Reference::Instance;
    ref.UIManager->EnableUI("menu");
    GameObjects::Instance->MenuUIEpicTitleTextAnimation->SetActive(false);
    ref.AudioManager->PlaySong("menu");
    phase_ = Phase::Done;
}

bool GulpoTransition::Skip() {
    // While building, exactly one link is waiting for the end of the frame.
    if (phase_ != Phase::Building) return false;
    skipped_ = true;
    linkCancelled_ = true;
    StartSequence(ClearGulpos());
    return true;
}

int GulpoTransition::FiguresAlive() const {
    int n = 0;
    for (const auto& figure : gulpos)
        if (figure && !figure->IsBeingDestroyed()) ++n;
    return n;
}

}  // namespace gulpo
