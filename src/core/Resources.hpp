#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"
#include "platform/render/Sprite.hpp"
#include "platform/ui/Gradient.hpp"

namespace gulpo {

// Object templates, sprites, sprite lists and text gradients, wired in the scene.
class Resources : public platform::Behaviour<Resources> {
  public:
    static platform::Ref<Resources> Instance;

    // Object templates
    platform::Ref<platform::GameObject> GoodFoodPrefab;
    platform::Ref<platform::GameObject> BadFoodPrefab;
    platform::Ref<platform::GameObject> VomitingAlkoholPrefab;
    platform::Ref<platform::GameObject> ProteinPrefab;
    platform::Ref<platform::GameObject> Golf2Prefab;
    platform::Ref<platform::GameObject> AudiPrefab;
    platform::Ref<platform::GameObject> LadaPrefab;
    platform::Ref<platform::GameObject> PufoPrefab;
    platform::Ref<platform::GameObject> BackgroundPrafab;
    platform::Ref<platform::GameObject> PolicePrefab;
    platform::Ref<platform::GameObject> GulpoHodza;
    platform::Ref<platform::GameObject> MoneyPrefab;
    platform::Ref<platform::GameObject> TarmunPrefab;
    platform::Ref<platform::GameObject> WeaponPrefab;
    platform::Ref<platform::GameObject> GulpoCurrencyPrefab;
    platform::Ref<platform::GameObject> ExtraScorePrefab;
    platform::Ref<platform::GameObject> PigPoisonTextPrefab;
    platform::Ref<platform::GameObject> PlayerBurningTextPrefab;
    platform::Ref<platform::GameObject> GulpoTransitionPrefab;
    platform::Ref<platform::GameObject> GulpoMagnetPrefab;
    platform::Ref<platform::GameObject> GulpoKamion;
    platform::Ref<platform::GameObject> Lisanor;
    platform::Ref<platform::GameObject> GulpoKorida;
    platform::Ref<platform::GameObject> GulpoSlowDown;
    platform::Ref<platform::GameObject> GulpoBMW;

    // Player sprites
    platform::SpriteRef GulpoSprite;
    platform::SpriteRef Golf2Sprite;
    platform::SpriteRef GulpoNaMasiSprite;
    platform::SpriteRef AudiSprite;
    platform::SpriteRef GulpoDrunkSprite1;
    platform::SpriteRef GulpoDrunkSprite2;
    platform::SpriteRef GulpoUltimateSprite;
    platform::SpriteRef GulpoDrinkingBeerSprite;
    platform::SpriteRef GulpoPoisonedSprite;
    platform::SpriteRef GulpoDezoriSprite;
    platform::SpriteRef LadaSprite;
    platform::SpriteRef PufoSprite;
    platform::SpriteRef GulpoKamionSprite;
    platform::SpriteRef LisanorSprite;
    platform::SpriteRef GulpoBMWSprite;

    // Sprite lists
    std::vector<platform::SpriteRef> MoneySprites;
    std::vector<platform::SpriteRef> GoodFoodSprites;
    std::vector<platform::SpriteRef> SpecialGoodFoodSprites;
    std::vector<platform::SpriteRef> BadFoodSprites;
    std::vector<platform::SpriteRef> GulpoSkinSprites;
    std::vector<platform::SpriteRef> WeaponSprites;
    std::vector<platform::SpriteRef> BackgroundSprites;
    std::vector<platform::SpriteRef> PufoSprites;
    std::vector<platform::SpriteRef> GulpoKoridaSprites;

    // Text colour gradients
    std::vector<platform::GradientRef> ScoreGradients;
    platform::GradientRef Green1;
    platform::GradientRef Green2;
    platform::GradientRef Red1;
    platform::GradientRef Blue1;

    void Awake() override;
    void Update() override;

    std::vector<std::pair<std::string_view, platform::Ref<platform::GameObject>*>> Templates();
    std::vector<std::pair<std::string_view, platform::SpriteRef*>> Sprites();
    std::vector<std::pair<std::string_view, std::vector<platform::SpriteRef>*>> SpriteLists();
};

}  // namespace gulpo
