// The shop screen: one row per item of the shop's database, each made from the pool by the item's
// name, showing the item's picture, name and price and either its buy control or its bought mark.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Entity.h"
#include "platform/ui/Canvas.h"

namespace eng {
class TypeRegistry;
}

namespace game {

// One row of the shop screen (on the pooled item template, beside its ShopItem).
class ShopRow : public eng::Component {
 public:
  eng::Ref<eng::Label> nameText;
  eng::Ref<eng::Label> priceText;
  eng::Ref<eng::Entity> buyControl;
  eng::Ref<eng::Entity> boughtMark;

  // Shows the database entry of the row's item: name, price, and bought or not; the buy control
  // takes presses only while the stored gems cover the price (dimmed otherwise). Inside a shop
  // screen it refreshes the whole screen, since a purchase changes what the others can afford.
  void Refresh();
  void ShowEntry();

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnEnabled() override { Refresh(); }

 private:
  eng::Color buyColor_{};
  bool buyColorKept_ = false;
};

class ShopPanel : public eng::Component {
 public:
  eng::Ref<eng::Entity> itemList;  // the rows' parent, a layout group
  eng::Ref<eng::Label> gemsText;   // the stored gems

  // Shows every row, and the gems here and on the main menu's counter.
  void Refresh();

  static void Register(eng::TypeRegistry& types);

 protected:
  // Adds a row for every item that has none yet and refreshes them all.
  void OnEnabled() override;
};

}  // namespace game
