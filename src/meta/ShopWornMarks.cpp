/*
 * Each frame this compares the name of the player's current sprite with every card's look and
 * switches the markers, so at most the matching cards show.
 */
#include "meta/ShopWornMarks.hpp"

#include "player/PlayerMotor.hpp"
#include "state/Reference.hpp"

namespace gulpo {

void ShopWornMarks::Update() {
    PlayerMotor* player = Reference::Instance ? Reference::Instance->PlayerMotor.Get() : nullptr;
    if (!player) return;
    const std::string worn = player->Skin ? player->Skin->name : "";
    for (Mark& m : Marks)
        if (m.marker) m.marker->SetActive(!player->DezoriMode && m.look == worn);
    if (DezoriMark) DezoriMark->SetActive(player->DezoriMode);
}

}  // namespace gulpo
