#pragma once

#include <string>

#include "platform/Component.hpp"

namespace gulpo {

// Advert calls.
class AdManager : public platform::Behaviour<AdManager> {};

}  // namespace gulpo
