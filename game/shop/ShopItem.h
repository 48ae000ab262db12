// ShopItem: one item of a shop screen. It takes its price from the shop's database when enabled
// and marks its item as bought when its buy control is pressed.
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

  // Bound to the item's buy control: buys the item through the shop.
  void OnItemBought();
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
