// GameAnalyticsInitialize: an empty component kept for scenes that carry it; it does nothing.
#pragma once

#include "platform/core/Component.h"

namespace game {

class GameAnalyticsInitialize : public eng::Component {};

}  // namespace game
