// ShopItem: the price lookup when enabled and the buy control's operation.
#include "game/shop/ShopItem.h"

#include "game/core/PlayerPrefKeys.h"
#include "game/shop/ShopManager.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/Log.h"
#include "platform/services/Preferences.h"

namespace game {

// Links a shop item to its database entry and to the stored gems. Enabling copies the entry's
// price for Price() to report, but buying does not use that copy: EntryOf looks the entry up
// afresh, so the check and the payment follow the database. A purchase runs from that lookup
// through Affordable to the payment and then to the shop's BuyItem.
void ShopItem::OnEnabled() {
  ShopManager* shop = ShopManager::Instance();
  const std::optional<int> index = shop ? shop->ReturnItemIndex(itemName) : std::nullopt;
  if (!index) {
    eng::Log::Info("Bu isme ait bir Item database de bulunamadı");
    return;
  }
  price = shop->itemDB.list[static_cast<size_t>(*index)].price;
}

namespace {
// The first database entry of the item, when the shop has one.
std::optional<ItemEntry> EntryOf(const std::string& itemName) {
  ShopManager* shop = ShopManager::Instance();
  if (!shop) return std::nullopt;
  const std::vector<ItemEntry> entries = shop->FindItemsByName(itemName);
  if (entries.empty()) return std::nullopt;
  return entries.front();
}
}  // namespace

bool ShopItem::Affordable() const {
  const std::optional<ItemEntry> entry = EntryOf(itemName);
  // A negative price is refused because subtracting it would add gems.
  if (!entry || entry->hasBought || entry->price < 0) return false;
  return GetEngine().Prefs().GetInt(PlayerPrefKeys::Coin, 0) >= entry->price;
}

void ShopItem::OnItemBought() {
  const std::optional<ItemEntry> entry = EntryOf(itemName);
  if (!entry || entry->hasBought) return;
  if (!Affordable()) {
    eng::Log::Info("宝石不足");
    return;
  }
  eng::PreferenceStore& prefs = GetEngine().Prefs();
  // A missing balance counts as 0, as in Affordable. With 50 gems and a price of 30, 20 are
  // stored.
  prefs.SetInt(PlayerPrefKeys::Coin, prefs.GetInt(PlayerPrefKeys::Coin, 0) - entry->price);
  if (ShopManager* shop = ShopManager::Instance()) shop->BuyItem(itemName);
}

void ShopItem::Register(eng::TypeRegistry& types) {
  types.AddComponentType<ShopItem>("ShopItem")
      .Field("itemName", &ShopItem::itemName)
      .Field("itemUI", &ShopItem::itemUI)
      .Operation("OnItemBought", &ShopItem::OnItemBought);
}

}  // namespace game
