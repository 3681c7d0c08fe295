/*
 * Looks up sprites by name in the library and stores them in the registry's named slots and lists,
 * then builds the text gradients from hex colours. List order matters, as a list's place is its
 * only link to the food slot or asset number it came from. Each list is cleared or replaced as a
 * whole, so wiring again does not append duplicates.
 */
#include "wiring/ResourceWiring.hpp"

#include <string>

#include "platform/render/SpriteLibrary.hpp"
#include "state/FoodTable.hpp"
#include "state/Resources.hpp"

namespace gulpo {
namespace {

// The good foods that stand in one of the lists, by their place in it.
std::vector<platform::SpriteRef> FoodList(platform::SpriteLibrary& lib, int food::GoodFood::*slot) {
    std::vector<platform::SpriteRef> out;
    const int n = food::Slots(food::kGoodFood, slot);
    // Slot order, not table order, decides the place: a row with slot 0 comes first even if it
    // stands last in the table. Rows whose slot lies outside 0 to n - 1 are left out.
    for (int i = 0; i < n; ++i)
        for (const food::GoodFood& row : food::kGoodFood)
            if (row.*slot == i) out.push_back(lib.Get(row.sprite));
    return out;
}

// Both ends are included, and width pads with leading zeros: with width 2, 7 becomes "07" while 13
// stays as it is.
std::vector<platform::SpriteRef> Numbered(platform::SpriteLibrary& lib, const std::string& prefix, int from,
                                          int to, int width = 0) {
    std::vector<platform::SpriteRef> out;
    for (int i = from; i <= to; ++i) {
        std::string n = std::to_string(i);
        while (int(n.size()) < width) n = "0" + n;
        out.push_back(lib.Get(prefix + n));
    }
    return out;
}

}  // namespace

void ResourceWiring::WireSprites(Resources& r, platform::SpriteLibrary& lib) {
    // Player looks: the asset names are the entry names.
    for (auto& [name, slot] : r.Sprites()) *slot = lib.Get(name);

    // Food and money from their tables, each list in its own order.
    r.MoneySprites.clear();
    for (const food::Note& note : food::kNotes) r.MoneySprites.push_back(lib.Get(note.sprite));
    r.GoodFoodSprites = FoodList(lib, &food::GoodFood::goodSlot);
    r.SpecialGoodFoodSprites = FoodList(lib, &food::GoodFood::specialSlot);
    r.BadFoodSprites.clear();
    for (const food::BadFood& bad : food::kBadFood) r.BadFoodSprites.push_back(lib.Get(bad.sprite));
    // Starting at 0 makes the index equal the asset number; the lists below start at 1, so index 0
    // holds "Weapon1".
    r.GulpoSkinSprites = Numbered(lib, "GulpoSkin", 0, 13, 2);
    r.WeaponSprites = Numbered(lib, "Weapon", 1, 3);
    r.BackgroundSprites = Numbered(lib, "background", 1, 4);
    r.PufoSprites = Numbered(lib, "pufo", 1, 4);
    r.GulpoKoridaSprites = Numbered(lib, "Korida", 1, 3);
}

namespace {
platform::GradientRef Vertical(const char* name, platform::Color top, platform::Color bottom) {
    return std::make_shared<const platform::Gradient>(platform::Gradient{name, top, top, bottom, bottom});
}
// Takes 0xRRGGBB and gives full alpha: 0xffb02e becomes 255/255 = 1, 176/255 = 0.69 and 46/255 =
// 0.18.
platform::Color Hex(unsigned rgb) {
    return {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f,
            1};
}
}  // namespace

void ResourceWiring::WireGradients(Resources& r) {
    // Warmer and louder colours as the score climbs through its bands.
    r.ScoreGradients = {
        Vertical("Score0", Hex(0xffffff), Hex(0xffe9a8)), Vertical("Score1", Hex(0xfff27a), Hex(0xffb02e)),
        Vertical("Score2", Hex(0xffb02e), Hex(0xff5a1f)), Vertical("Score3", Hex(0xff8ad8), Hex(0xb23cff)),
        Vertical("Score4", Hex(0x7af4ff), Hex(0x2f7bff)), Vertical("Score5", Hex(0xb6ff5c), Hex(0x1fa83a)),
        Vertical("Score6", Hex(0xffe45c), Hex(0xc77a12)), Vertical("Score7", Hex(0xff4df0), Hex(0x39e6ff)),
    };
    r.Green1 = Vertical("Green1", Hex(0xc8ff7a), Hex(0x2fbf3a));
    r.Green2 = Vertical("Green2", Hex(0xeaff7a), Hex(0x8aa61c));
    r.Red1 = Vertical("Red1", Hex(0xff9a8a), Hex(0xd8241c));
    r.Blue1 = Vertical("Blue1", Hex(0x9ae0ff), Hex(0x2f6bd8));
}

}  // namespace gulpo
