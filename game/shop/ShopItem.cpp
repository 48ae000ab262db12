// ShopItem: the price lookup when enabled and the buy control's operation.
#include "game/shop/ShopItem.h"

#include "game/shop/ShopManager.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/Log.h"

namespace game {

void ShopItem::OnEnabled() {
  ShopManager* shop = ShopManager::Instance();
  const std::optional<int> index = shop ? shop->ReturnItemIndex(itemName) : std::nullopt;
  if (!index) {
    eng::Log::Info("Bu isme ait bir Item database de bulunamadı");
    return;
  }
  price = shop->itemDB.list[static_cast<size_t>(*index)].price;
}

void ShopItem::OnItemBought() {
  if (ShopManager* shop = ShopManager::Instance()) shop->BuyItem(itemName);
}

void ShopItem::Register(eng::TypeRegistry& types) {
  types.AddComponentType<ShopItem>("ShopItem")
      .Field("itemName", &ShopItem::itemName)
      .Field("itemUI", &ShopItem::itemUI)
      .Operation("OnItemBought", &ShopItem::OnItemBought);
}

}  // namespace game
