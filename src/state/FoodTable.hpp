#pragma once

#include <cstddef>
#include <string_view>

// Every food and KM note, one row each: the scene builds the spawner's sprite lists from these
// rows and the contact handlers read their HP, value and sound from the same rows.

namespace gulpo::food {

// HP one piece gives (good food) or takes (bad food), drawn from min to max - 1. An empty range
// draws nothing, so a row without HP does not shift the game's other random draws.
struct HpRange {
    int min = 0, max = 0;
    constexpr bool empty() const { return max <= min; }
    constexpr bool operator==(const HpRange&) const = default;
};

// One range per food group.
inline constexpr HpRange kBaklava{3, 5};
inline constexpr HpRange kCevapi{2, 6};
inline constexpr HpRange kSarma{2, 5};
inline constexpr HpRange kSuhoMeso{2, 6};
inline constexpr HpRange kBosanskiLonac{3, 7};
inline constexpr HpRange kTorta{3, 5};
inline constexpr HpRange kPita{3, 6};
inline constexpr HpRange kTegla{2, 6};  // the jars
inline constexpr HpRange kVoce{3, 9};
inline constexpr HpRange kSendvic{2, 4};
inline constexpr HpRange kKolacar{10, 15};
inline constexpr HpRange kCake{4, 15};  // cakes and pastries
inline constexpr HpRange kMuffin{3, 6};
inline constexpr HpRange kMeat{6, 12};
inline constexpr HpRange kChicken{6, 11};
inline constexpr HpRange kFastFood{4, 10};
inline constexpr HpRange kPiva{3, 6};
inline constexpr HpRange kRakija{5, 10};
inline constexpr HpRange kGajba{10, 15};  // a crate of beer

inline constexpr int kNotInList = -1;

struct GoodFood {
    std::string_view sprite;  // lower case, as the handlers compare it
    HpRange gain;
    // Where the row stands in the ordinary and in the special food list (the spawner draws an
    // index into each, so the order is part of a seeded run), or kNotInList.
    int goodSlot;
    int specialSlot;
    const char* effectInNormalFlight = nullptr;  // a sound played before the gain, in true normal mode
    float scale = 1;                             // the spawned piece's size against the template's
};

inline constexpr GoodFood kGoodFood[] = {
    {"baklava", kBaklava, 0, 5},
    {"cevapi1", kCevapi, 1, kNotInList},
    {"cevapi2", kCevapi, 2, kNotInList},
    {"pekara", kCake, 3, kNotInList},
    {"voce", kVoce, 4, kNotInList},
    {"kolacar1", kKolacar, 25, 0, "cudonevidjeno", 3},
    {"kolacar2", kKolacar, kNotInList, 1, "cudonevidjeno", 3},
    {"kolacar3", kKolacar, kNotInList, 2, "cudonevidjeno", 3},
    {"sendvic1", kSendvic, 5, kNotInList},
    {"sendvic2", kSendvic, 6, kNotInList},
    {"sarma", kSarma, 7, kNotInList},
    {"bosanskilonac", kBosanskiLonac, 8, 11},
    {"suhomeso", kSuhoMeso, 9, kNotInList},
    {"torta", kTorta, 10, 6},
    {"pita1", kPita, 11, kNotInList},
    {"pita2", kPita, 12, kNotInList},
    {"cake", kCake, 21, 7},
    {"tulumba", kCake, 22, 8},
    {"kadaif", kCake, 23, 9},
    {"hurmasica", kCake, 24, 10},
    {"ajvar", kTegla, 13, kNotInList},
    {"pekmez", kTegla, 14, kNotInList},
    {"med", kTegla, 15, kNotInList},
    {"chicken", kChicken, 16, kNotInList},
    {"chickendrumstick", kChicken, 17, kNotInList},
    {"hamburger", kFastFood, 18, kNotInList},
    {"pizza", kFastFood, 19, kNotInList},
    {"beef", kMeat, kNotInList, 4},
    {"lobster", kMeat, kNotInList, 3},
    {"muffin", kMuffin, 20, kNotInList},
};

struct BadFood {
    std::string_view sprite;  // lower case; the table's order is the spawner's list
    HpRange loss;
    bool poisons = false;  // the pig: HP goes by the tick instead (PoisonedByBig)
};

inline constexpr BadFood kBadFood[] = {
    {"gajba1", kGajba},   {"gajba2", kGajba},   {"rakija1", kRakija}, {"rakija2", kRakija},
    {"rakija3", kRakija}, {"rakija4", kRakija}, {"rakija5", kRakija}, {"rakija6", kRakija},
    {"rakija7", kRakija}, {"piva1", kPiva},     {"piva2", kPiva},     {"piva3", kPiva},
    {"piva4", kPiva},     {"svinja", {}, true},
};

// KM notes and coins; the names are case-sensitive, the table's order is the spawner's list.
struct Note {
    std::string_view sprite;
    int value;
};

inline constexpr Note kNotes[] = {{"1KM1", 1},   {"1KM2", 1},     {"5KM1", 5},     {"10KM1", 10},
                                  {"10KM2", 10}, {"20KM1", 20},   {"20KM2", 20},   {"50KM1", 50},
                                  {"50KM2", 50}, {"100KM1", 100}, {"100KM2", 100}, {"200KM1", 200}};

// The row of that sprite name, or none: a name no table lists changes nothing.
template <typename Row, size_t N>
constexpr const Row* Find(const Row (&table)[N], std::string_view sprite) {
    for (const Row& row : table)
        if (row.sprite == sprite) return &row;
    return nullptr;
}

// How many rows stand in a list (slot kNotInList stands in none).
template <typename Row, size_t N>
constexpr int Slots(const Row (&table)[N], int Row::*slot) {
    int n = 0;
    for (const Row& row : table) n += row.*slot != kNotInList;
    return n;
}

// Each place in a list is held by exactly one row.
template <typename Row, size_t N>
constexpr bool SlotsAreAList(const Row (&table)[N], int Row::*slot) {
    const int n = Slots(table, slot);
    for (int i = 0; i < n; ++i) {
        int holders = 0;
        for (const Row& row : table) holders += row.*slot == i;
        if (holders != 1) return false;
    }
    return true;
}
static_assert(SlotsAreAList(kGoodFood, &GoodFood::goodSlot));
static_assert(SlotsAreAList(kGoodFood, &GoodFood::specialSlot));

}  // namespace gulpo::food
