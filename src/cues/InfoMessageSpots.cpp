/*
 * Works out the message's height afresh on each call from the panels open then.
 */
#include "cues/InfoMessageSpots.hpp"

namespace gulpo {

float InfoMessageSpots::LineNow() const {
    for (const Spot& s : Spots)
        if (s.panel && s.panel->ActiveInHierarchy()) return s.y;
    return DefaultY;
}

}  // namespace gulpo
