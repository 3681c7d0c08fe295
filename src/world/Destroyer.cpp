/*
 * Clears spawned objects from the scene by tag, in three groups that DestroyAll runs together. An
 * object whose tag is in none of the lists survives.
 */
#include "world/Destroyer.hpp"

#include "platform/core/Scene.hpp"

namespace gulpo {

void Destroyer::DestroyTagged(std::initializer_list<std::string_view> tags) {
    for (std::string_view tag : tags)
        for (platform::GameObject* o : scene().FindAllWithTag(tag)) scene().Destroy(*o);
}

void Destroyer::DestroyBackgrounds() {
    DestroyTagged({"Background"});
}

void Destroyer::DestroyFood() {
    DestroyTagged({"GoodFood", "BadFood", "VomitingAlkohol"});
}

void Destroyer::DestroySpecialObjects() {
    // A new kind of special object needs its tag here, or DestroyAll leaves it standing.
    DestroyTagged({"Golf2", "Protein", "Audi", "Money", "Tarmun", "GulpoCurrency", "Magnet", "Lada", "Pufo",
                   "Police", "Hodza", "Korida", "Lisanor", "Kamion", "GulpoSlowDown", "GulpoBMW"});
}

void Destroyer::DestroyAll() {
    DestroyBackgrounds();
    DestroyFood();
    DestroySpecialObjects();
}

}  // namespace gulpo
