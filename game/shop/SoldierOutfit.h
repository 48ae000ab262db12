// SoldierOutfit: what the player bought in the shop, worn by every soldier. When a soldier is
// made it shows the helmet if "Helmet" is bought, and the sword ("Sword") or else the axe ("Axe")
// if bought; a weapon gate can still arm it with the other one. Items the shop does not know, or
// no shop at all, show nothing.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Entity.h"

namespace eng {
class TypeRegistry;
}

namespace game {

class SoldierOutfit : public eng::Component {
 public:
  eng::Ref<eng::Entity> helmet;
  eng::Ref<eng::Entity> axe;
  eng::Ref<eng::Entity> sword;

  // Shows the bought items (hides none: weapons from gates stay).
  void Wear();
  // Whether the live shop has an entry of that name marked bought (never makes a shop).
  bool Bought(const char* itemName) const;

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override { Wear(); }
};

}  // namespace game
