// PlayerSoldier: the crowd. It owns the ordered list of soldiers and the designer-placed formation
// slots (GridItem); soldier i stands in slot i as the slot's child, gliding there in 1 s. Gates
// add and remove soldiers and arm the crowd through it, walls have soldiers thrown at them, and
// the finish line releases every soldier from the formation.
//
// Dead entries (soldiers destroyed by something else) are passed over by every loop. A crowd grows
// to at most kMaxSoldiers soldiers; soldiers in flight to a wall are not re-formed and are neither
// counted nor chosen by another wall. The designer's slots fill from the centre outwards (slot 0 in
// the middle, each next one a little further out); a crowd with more soldiers than slots gets new
// slots that carry the designer's spiral on outwards, packed closer.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "game/core/Singleton.h"
#include "game/crowd/Soldier.h"
#include "platform/core/Engine.h"
#include "platform/data/Asset.h"
#include "platform/services/Random.h"

namespace eng {
class Entity;
class TypeRegistry;
}  // namespace eng

namespace game {

class WallSequenceFlag;
class WallTarget;

// A formation slot.
class GridItem : public eng::Component {
 public:
  bool isAvailable = true;  // no soldier was assigned to it by the last formation pass

  static void Register(eng::TypeRegistry& types);
};

class PlayerSoldier : public Singleton<PlayerSoldier> {
 public:
  static constexpr int kMaxSoldiers = 1000;
  static constexpr float kGlideSeconds = 1.0f;
  static constexpr float kWallSequenceDelay = 1.0f;
  static constexpr float kDefaultSlotSpacing = 0.27f;  // a new slot's step when the designer gave one slot
  static constexpr float kDenserSpacing = 0.55f;       // new slots' spiral step, as a share of the designer's

  std::shared_ptr<eng::Template> soldier;
  std::vector<eng::Ref<Soldier>> soldiers;
  std::vector<eng::Ref<GridItem>> allGrids;

  void InstantiateSoldiers(int amount);
  void RemoveSoldier(int amount);
  void SendSoldiersToWall(WallTarget* wall);
  void EnableWeapon(int weaponIndex);

  // Permutes `_list` in place with the engine's random generator and returns it: for each i, item
  // i swaps with a uniformly drawn item from i to the end (one draw per item, the last included).
  template <class List>
  static List& Shuffle(List& _list) {
    eng::Engine& engine = eng::Engine::Current();
    for (int i = 0; i < static_cast<int>(_list.size()); ++i) {
      auto kept = _list[i];
      const int r = engine.Rng().Range(i, static_cast<int>(_list.size()));
      _list[i] = _list[r];
      _list[r] = kept;
    }
    return _list;
  }

  // Soldiers of the list that are alive (not destroyed, nor about to be).
  int SoldierCount() const;
  // Takes a soldier out of the list by identity (nothing when it is not there).
  void Forget(const Soldier& s);
  // Reports {"crowd": soldier count} on the diagnostics channel when it changed since the last
  // report (only while someone listens).
  void ReportCount();

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;
  void OnEnabled() override;

 private:
  void ClearList();
  void FormatStickman();
  // Adds slots beyond the designer's when the crowd outgrows them, on with their spiral.
  void ExtendFormation();
  void SetParentNull();
  void ClearWallSequence();
  void Explode(const Soldier& s);

  eng::Ref<WallSequenceFlag> _portalActivator;
  int reported_ = -1;
};

// A soldier entry that is alive: set, not destroyed, not about to be.
bool IsLiveSoldier(const eng::Ref<Soldier>& s);

}  // namespace game
