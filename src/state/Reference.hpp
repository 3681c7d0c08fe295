/*
 * Gives game code one place to reach the managers: through the static Instance, then through the
 * entry for the manager it needs.
 */
#pragma once

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"

namespace gulpo {

// Declarations are enough for the Ref members below, so including this header does not pull in the
// managers' own headers.
class PlayerMotor;
class AnimationPlayer;
class UIManager;
class Spawner;
class Event;
class ParticleManager;
class Destroyer;
class CameraZoomOut;
class BackgroundPlacer;
class AudioManager;
class AdManager;
class ShopManager;
class SpiningManager;
class TimedReward;
class SettingsManager;

// The managers, one entry each, wired in the scene.
class Reference : public platform::Behaviour<Reference> {
  public:
    static platform::Ref<Reference> Instance;

    // The gulpo:: prefix is needed: each member has its type's name, which hides the type inside
    // the class.
    platform::Ref<gulpo::PlayerMotor> PlayerMotor;
    platform::Ref<gulpo::AnimationPlayer> AnimationPlayer;
    platform::Ref<gulpo::UIManager> UIManager;
    platform::Ref<gulpo::Spawner> Spawner;
    platform::Ref<gulpo::Event> Event;
    platform::Ref<gulpo::ParticleManager> ParticleManager;
    platform::Ref<gulpo::Destroyer> Destroyer;
    platform::Ref<gulpo::CameraZoomOut> CameraZoomOut;
    platform::Ref<gulpo::BackgroundPlacer> BackgroundPlacer;
    platform::Ref<gulpo::AudioManager> AudioManager;
    platform::Ref<gulpo::AdManager> AdManager;
    platform::Ref<gulpo::ShopManager> ShopManager;
    platform::Ref<gulpo::SpiningManager> SpiningManager;
    platform::Ref<gulpo::TimedReward> TimedReward;
    platform::Ref<gulpo::SettingsManager> SettingsManager;

    void Awake() override;
    void Update() override;
};

}  // namespace gulpo
