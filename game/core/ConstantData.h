// ConstantData: fixed texts of the game; AgreeString is the agreement (privacy-policy) text that
// the consent screen shows.
#pragma once

#include <string>

namespace game {

struct ConstantData {
  static const std::string AgreeString;
};

}  // namespace game
