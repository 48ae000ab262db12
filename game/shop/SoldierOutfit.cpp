// SoldierOutfit: showing the shop's bought items on a soldier.
#include "game/shop/SoldierOutfit.h"

#include "game/shop/ShopManager.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"

namespace game {

// The first entry with the name decides, even when it is not bought and a later duplicate is. That
// matches BuyItem, which marks the first entry.
bool SoldierOutfit::Bought(const char* itemName) const {
  for (const ShopManager* shop : GetEngine().Live<ShopManager>())
    for (const ItemEntry& entry : shop->itemDB.list)
      if (entry.itemName && *entry.itemName == itemName) return entry.hasBought;
  return false;
}

// The sword wins over the axe when both are bought. A part whose reference is empty is skipped, so
// a soldier model may lack any of the three.
void SoldierOutfit::Wear() {
  auto show = [](const eng::Ref<eng::Entity>& part) {
    if (eng::Entity* e = part.Get()) e->SetActiveSelf(true);
  };
  if (Bought("Helmet")) show(helmet);
  if (Bought("Sword")) show(sword);
  else if (Bought("Axe")) show(axe);
}

void SoldierOutfit::Register(eng::TypeRegistry& types) {
  types.AddComponentType<SoldierOutfit>("SoldierOutfit")
      .Field("helmet", &SoldierOutfit::helmet)
      .Field("axe", &SoldierOutfit::axe)
      .Field("sword", &SoldierOutfit::sword);
}

}  // namespace game
