/*
 * Declares the registry of templates, sprites, sprite lists and gradients that other code reaches
 * through Instance. Three macro lists produce the members, and the .cpp expands the same lists
 * again to pair each name with its slot. A new entry in a list thus gains its member and its
 * lookup name together. The gradients are declared by hand and take no part in this.
 */
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"
#include "platform/render/Sprite.hpp"
#include "platform/ui/Gradient.hpp"

// The registry's slots by name, one entry each: the members below and the lists Templates(),
// Sprites() and SpriteLists() are made from these three lists, in their order.

// Object templates.
#define GULPO_TEMPLATES(X)     \
    X(GoodFoodPrefab)          \
    X(BadFoodPrefab)           \
    X(VomitingAlkoholPrefab)   \
    X(ProteinPrefab)           \
    X(Golf2Prefab)             \
    X(AudiPrefab)              \
    X(LadaPrefab)              \
    X(PufoPrefab)              \
    X(BackgroundPrafab)        \
    X(PolicePrefab)            \
    X(GulpoHodza)              \
    X(MoneyPrefab)             \
    X(TarmunPrefab)            \
    X(WeaponPrefab)            \
    X(GulpoCurrencyPrefab)     \
    X(ExtraScorePrefab)        \
    X(PigPoisonTextPrefab)     \
    X(PlayerBurningTextPrefab) \
    X(GulpoTransitionPrefab)   \
    X(GulpoMagnetPrefab)       \
    X(GulpoKamion)             \
    X(Lisanor)                 \
    X(GulpoKorida)             \
    X(GulpoSlowDown)           \
    X(GulpoBMW)

// Player sprites; the asset names are the entry names.
#define GULPO_SPRITES(X)       \
    X(GulpoSprite)             \
    X(Golf2Sprite)             \
    X(GulpoNaMasiSprite)       \
    X(AudiSprite)              \
    X(GulpoDrunkSprite1)       \
    X(GulpoDrunkSprite2)       \
    X(GulpoUltimateSprite)     \
    X(GulpoDrinkingBeerSprite) \
    X(GulpoPoisonedSprite)     \
    X(GulpoDezoriSprite)       \
    X(LadaSprite)              \
    X(PufoSprite)              \
    X(GulpoKamionSprite)       \
    X(LisanorSprite)           \
    X(GulpoBMWSprite)

// Sprite lists.
#define GULPO_SPRITE_LISTS(X) \
    X(MoneySprites)           \
    X(GoodFoodSprites)        \
    X(SpecialGoodFoodSprites) \
    X(BadFoodSprites)         \
    X(GulpoSkinSprites)       \
    X(WeaponSprites)          \
    X(BackgroundSprites)      \
    X(PufoSprites)            \
    X(GulpoKoridaSprites)

namespace gulpo {

// Object templates, sprites, sprite lists and text gradients, wired in the scene.
class Resources : public platform::Behaviour<Resources> {
  public:
    // Empty until Awake has run, so a user must come after that or test it first.
    static platform::Ref<Resources> Instance;

// X(AudiPrefab) becomes a Ref member named AudiPrefab. The helper macros are undefined right after
// use, but the lists themselves stay defined for the .cpp.
#define GULPO_TEMPLATE_MEMBER(name) platform::Ref<platform::GameObject> name;
    GULPO_TEMPLATES(GULPO_TEMPLATE_MEMBER)
#undef GULPO_TEMPLATE_MEMBER
#define GULPO_SPRITE_MEMBER(name) platform::SpriteRef name;
    GULPO_SPRITES(GULPO_SPRITE_MEMBER)
#undef GULPO_SPRITE_MEMBER
#define GULPO_SPRITE_LIST_MEMBER(name) std::vector<platform::SpriteRef> name;
    GULPO_SPRITE_LISTS(GULPO_SPRITE_LIST_MEMBER)
#undef GULPO_SPRITE_LIST_MEMBER

    // Text colour gradients
    std::vector<platform::GradientRef> ScoreGradients;
    // None of the gradients appears in Templates(), Sprites() or SpriteLists(), so code that walks
    // those to fill or check the registry has to handle them separately.
    platform::GradientRef Green1;
    platform::GradientRef Green2;
    platform::GradientRef Red1;
    platform::GradientRef Blue1;

    // Only claims Instance; it neither fills nor clears a slot.
    void Awake() override;
    // Compares first and writes only when Instance leads elsewhere, so the component that updated
    // last is the one in use.
    void Update() override;

    // The pointers in these three results lead into this component: writing through one changes
    // the member itself, and none may be kept after the component is gone.
    std::vector<std::pair<std::string_view, platform::Ref<platform::GameObject>*>> Templates();
    std::vector<std::pair<std::string_view, platform::SpriteRef*>> Sprites();
    std::vector<std::pair<std::string_view, std::vector<platform::SpriteRef>*>> SpriteLists();
};

}  // namespace gulpo
