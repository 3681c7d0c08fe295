/*
 * Hands out the identifier compiled into the program as a string.
 */
#include "wiring/BuildId.hpp"

#include "BuildIdValue.hpp"

namespace gulpo {

std::string BuildId::Text() {
    return GULPO_BUILD_ID;
}

}  // namespace gulpo
