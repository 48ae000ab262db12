// The shop screen's rows.
#include "game/ui/ShopPanel.h"

#include "game/core/PlayerPrefKeys.h"
#include "game/shop/ShopItem.h"
#include "game/shop/ShopManager.h"
#include "platform/core/Engine.h"
#include "game/ui/MainPanel.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/Preferences.h"

namespace game {

namespace {
// Fills the shop screen with one row per named database item and keeps prices, buy controls and
// gem counters in step. Enabling the panel takes missing rows from the pool, moves them under the
// list and then refreshes. A refresh asked of a row goes up to its panel, which calls ShowEntry on
// every row; a row outside a panel draws only itself.
void SetActive(const eng::Ref<eng::Entity>& entity, bool active) {
  if (eng::Entity* e = entity.Get()) e->SetActiveSelf(active);
}

// The row under `list` for the item, or nullptr.
ShopRow* RowIn(const eng::Entity& list, const std::string& itemName) {
  for (const auto& child : list.Children())
    if (const ShopItem* item = child->Get<ShopItem>(); item && item->itemName == itemName) return child->Get<ShopRow>();
  return nullptr;
}
}  // namespace

void ShopRow::Refresh() {
  // The panel calls back into ShowEntry and not into this method; calling Refresh on the rows from
  // there would recurse without end.
  if (ShopPanel* panel = GetEntity().FindInAncestors<ShopPanel>()) panel->Refresh();
  else ShowEntry();
}

void ShopRow::ShowEntry() {
  const ShopItem* item = GetEntity().Get<ShopItem>();
  ShopManager* shop = ShopManager::Instance();
  if (!item || !shop) return;
  const std::vector<ItemEntry> entries = shop->FindItemsByName(item->itemName);
  // When the name has no entry, the row keeps whatever it showed before. With several entries of
  // one name, the first supplies the price and the bought state.
  if (entries.empty()) return;
  if (eng::Label* name = nameText.Get()) name->text = item->itemName;
  if (eng::Label* price = priceText.Get()) price->text = std::to_string(entries.front().price);
  SetActive(buyControl, !entries.front().hasBought);
  SetActive(boughtMark, entries.front().hasBought);
  if (eng::Entity* buy = buyControl.Get()) {
    const bool affordable = item->Affordable();
    if (eng::Control* control = buy->Get<eng::Control>()) control->interactable = affordable;
    if (eng::Image* image = buy->Get<eng::Image>()) {
      // The original colour is captured once, before the first dimming. Reading it again on a
      // later pass could pick up the grey, and the control would then stay grey once affordable.
      if (!buyColorKept_) buyColor_ = image->color, buyColorKept_ = true;
      image->color = affordable ? buyColor_ : eng::Color{0.62f, 0.66f, 0.72f, buyColor_.a};
    }
  }
}

void ShopPanel::Refresh() {
  if (eng::Entity* list = itemList.Get())
    for (const auto& child : list->Children())
      if (ShopRow* row = child->Get<ShopRow>()) row->ShowEntry();
  const int gems = GetEngine().Prefs().GetInt(PlayerPrefKeys::Coin, 0);
  if (eng::Label* label = gemsText.Get()) label->text = std::to_string(gems);
  for (MainPanel* menu : GetEngine().FindAllOfType<MainPanel>()) menu->ShowGems();
}

void ShopPanel::OnEnabled() {
  eng::Entity* list = itemList.Get();
  ShopManager* shop = ShopManager::Instance();
  if (!list || !shop) return;
  for (const ItemEntry& entry : shop->itemDB.list) {
    // Unnamed entries are skipped, and so is an item whose row is already in the list. This lets
    // the screen be enabled repeatedly without adding rows twice, and a second entry of the same
    // name gets no row of its own.
    if (!entry.itemName || RowIn(*list, *entry.itemName)) continue;
    const std::string& itemName = *entry.itemName;
    shop->CreateItemFromPool(itemName);
    // The copy the pool has just handed out: an active row of this item outside the list.
    for (ShopRow* row : GetEngine().FindAllOfType<ShopRow>()) {
      const ShopItem* item = row->GetEntity().Get<ShopItem>();
      if (item && item->itemName == itemName && row->GetEntity().Parent() != list) {
        row->GetEntity().SetParent(list, false);
        break;
      }
    }
  }
  Refresh();
  // Laid out last, once the new rows are in the list and their texts are set.
  eng::RebuildLayout(*list);
}

void ShopRow::Register(eng::TypeRegistry& types) {
  types.AddComponentType<ShopRow>("ShopRow")
      .Field("nameText", &ShopRow::nameText)
      .Field("priceText", &ShopRow::priceText)
      .Field("buyControl", &ShopRow::buyControl)
      .Field("boughtMark", &ShopRow::boughtMark)
      .Operation("Refresh", &ShopRow::Refresh);
}

void ShopPanel::Register(eng::TypeRegistry& types) {
  types.AddComponentType<ShopPanel>("ShopPanel")
      .Field("itemList", &ShopPanel::itemList)
      .Field("gemsText", &ShopPanel::gemsText)
      .Operation("Refresh", &ShopPanel::Refresh);
}

}  // namespace game
