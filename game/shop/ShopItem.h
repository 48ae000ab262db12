// ShopItem: one item of a shop screen. It takes its price from the shop's database when enabled;
// its buy control pays the price from the stored gems ("Coin") and then buys the item through the
// shop. Without enough gems, or once bought, the control does nothing.
#pragma once

#include <string>

#include "platform/core/Component.h"

namespace eng {
class TypeRegistry;
}

namespace game {

class ShopItem : public eng::Component {
 public:
  std::string itemName;

  // Bound to the item's buy control: takes the price from the stored gems, then buys the item
  // through the shop. Logs "宝石不足" and does nothing when the gems do not cover it.
  void OnItemBought();
  // Whether the stored gems cover the item's price in the shop's database (false once bought).
  bool Affordable() const;
  int Price() const { return price; }

  static void Register(eng::TypeRegistry& types);

 protected:
  // Reads the price of the first database entry with itemName; logs
  // "Bu isme ait bir Item database de bulunamadı" and keeps the price when there is none.
  void OnEnabled() override;

 private:
  int price = 0;
  std::string itemUI;  // the sprite of the item's picture
};

}  // namespace game
