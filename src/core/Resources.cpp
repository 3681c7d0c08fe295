#include "core/Resources.hpp"

namespace gulpo {

platform::Ref<Resources> Resources::Instance;

void Resources::Awake() {
    Instance = SelfRef<Resources>();
}

void Resources::Update() {
    if (Instance.Get() != this) Instance = SelfRef<Resources>();
}

std::vector<std::pair<std::string_view, platform::Ref<platform::GameObject>*>> Resources::Templates() {
    return {
        {"GoodFoodPrefab", &GoodFoodPrefab},
        {"BadFoodPrefab", &BadFoodPrefab},
        {"VomitingAlkoholPrefab", &VomitingAlkoholPrefab},
        {"ProteinPrefab", &ProteinPrefab},
        {"Golf2Prefab", &Golf2Prefab},
        {"AudiPrefab", &AudiPrefab},
        {"LadaPrefab", &LadaPrefab},
        {"PufoPrefab", &PufoPrefab},
        {"BackgroundPrafab", &BackgroundPrafab},
        {"PolicePrefab", &PolicePrefab},
        {"GulpoHodza", &GulpoHodza},
        {"MoneyPrefab", &MoneyPrefab},
        {"TarmunPrefab", &TarmunPrefab},
        {"WeaponPrefab", &WeaponPrefab},
        {"GulpoCurrencyPrefab", &GulpoCurrencyPrefab},
        {"ExtraScorePrefab", &ExtraScorePrefab},
        {"PigPoisonTextPrefab", &PigPoisonTextPrefab},
        {"PlayerBurningTextPrefab", &PlayerBurningTextPrefab},
        {"GulpoTransitionPrefab", &GulpoTransitionPrefab},
        {"GulpoMagnetPrefab", &GulpoMagnetPrefab},
        {"GulpoKamion", &GulpoKamion},
        {"Lisanor", &Lisanor},
        {"GulpoKorida", &GulpoKorida},
        {"GulpoSlowDown", &GulpoSlowDown},
        {"GulpoBMW", &GulpoBMW},
    };
}

std::vector<std::pair<std::string_view, platform::SpriteRef*>> Resources::Sprites() {
    return {
        {"GulpoSprite", &GulpoSprite},
        {"Golf2Sprite", &Golf2Sprite},
        {"GulpoNaMasiSprite", &GulpoNaMasiSprite},
        {"AudiSprite", &AudiSprite},
        {"GulpoDrunkSprite1", &GulpoDrunkSprite1},
        {"GulpoDrunkSprite2", &GulpoDrunkSprite2},
        {"GulpoUltimateSprite", &GulpoUltimateSprite},
        {"GulpoDrinkingBeerSprite", &GulpoDrinkingBeerSprite},
        {"GulpoPoisonedSprite", &GulpoPoisonedSprite},
        {"GulpoDezoriSprite", &GulpoDezoriSprite},
        {"LadaSprite", &LadaSprite},
        {"PufoSprite", &PufoSprite},
        {"GulpoKamionSprite", &GulpoKamionSprite},
        {"LisanorSprite", &LisanorSprite},
        {"GulpoBMWSprite", &GulpoBMWSprite},
    };
}

std::vector<std::pair<std::string_view, std::vector<platform::SpriteRef>*>> Resources::SpriteLists() {
    return {
        {"MoneySprites", &MoneySprites},
        {"GoodFoodSprites", &GoodFoodSprites},
        {"SpecialGoodFoodSprites", &SpecialGoodFoodSprites},
        {"BadFoodSprites", &BadFoodSprites},
        {"GulpoSkinSprites", &GulpoSkinSprites},
        {"WeaponSprites", &WeaponSprites},
        {"BackgroundSprites", &BackgroundSprites},
        {"PufoSprites", &PufoSprites},
        {"GulpoKoridaSprites", &GulpoKoridaSprites},
    };
}

}  // namespace gulpo
