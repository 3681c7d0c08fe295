#pragma once

#include <string>

#include "platform/Component.hpp"

namespace gulpo {

// The shop screen.
class ShopManager : public platform::Behaviour<ShopManager> {};

}  // namespace gulpo
