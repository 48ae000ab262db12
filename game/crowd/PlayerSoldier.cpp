// The crowd: soldiers, slots, and the operations of the gates, walls and finish line.
#include "game/crowd/PlayerSoldier.h"

#include <algorithm>
#include <cmath>

#include "game/core/EventManager.h"
#include "game/crowd/CrowdTargets.h"
#include "game/pooling/PoolingSystem.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/Diagnostics.h"
#include "platform/services/Log.h"
#include "platform/tween/Tween.h"

namespace game {

namespace {
// Keeps the list of soldiers and the list of formation slots in step, pairing them by index.
// Adding soldiers builds them at the crowd's centre, extends the slots if needed and lets each
// soldier glide to its slot; removal bursts and destroys them. Walls take soldiers out through
// their launch event, and the finish detaches them and starts their navigation. List entries may
// refer to soldiers that are already dying, so the code checks IsLiveSoldier before it acts on
// one, and changes in the live count go to diagnostics.
const eng::Vec3 kRemoveBurstOffset{0, 0.2f, 0};

}  // namespace

bool IsLiveSoldier(const eng::Ref<Soldier>& s) {
  const Soldier* p = s.Get();
  return p && !p->IsDestroyPending() && !p->GetEntity().IsGoingAway();
}

void GridItem::Register(eng::TypeRegistry& types) {
  types.AddComponentType<GridItem>("GridItem").Field("isAvailable", &GridItem::isAvailable);
}

int PlayerSoldier::SoldierCount() const {
  return static_cast<int>(std::count_if(soldiers.begin(), soldiers.end(), IsLiveSoldier));
}

void PlayerSoldier::ReportCount() {
  // Leaving here does not touch reported_, so the current count is still sent once someone
  // listens.
  if (GetEntity().IsDying() || !eng::Diagnostics::Listening()) return;
  const int count = SoldierCount();
  if (count == reported_) return;
  reported_ = count;
  eng::Diagnostics::Report({{"crowd", count}});
}

void PlayerSoldier::Forget(const Soldier& s) {
  // Compared by address without a liveness test, so a soldier that is already on its way out can
  // still be taken off the list.
  const auto it = std::find_if(soldiers.begin(), soldiers.end(), [&](const eng::Ref<Soldier>& r) { return r.Get() == &s; });
  if (it == soldiers.end()) return;
  soldiers.erase(it);
  ReportCount();
}

void PlayerSoldier::OnCreated() {
  _portalActivator = GetEngine().FindFirstOfType<WallSequenceFlag>();
  BindWhileEnabled(&EventManager::OnFinish, &PlayerSoldier::SetParentNull);
}

void PlayerSoldier::OnEnabled() { ReportCount(); }

void PlayerSoldier::InstantiateSoldiers(int amount) {
  eng::Engine& engine = GetEngine();
  eng::Entity& crowd = GetEntity();
  // With room for 5, a request for 8 makes 5 and logs 3 as not made. Room is negative if the crowd
  // is already over the cap; then none are made and the log counts the whole request.
  int room = kMaxSoldiers - SoldierCount();
  if (amount > room) {
    eng::Log::Info("PlayerSoldier: the crowd is capped at " + std::to_string(kMaxSoldiers) + " soldiers; " +
                   std::to_string(amount - std::max(room, 0)) + " not made");
    amount = room;
  }
  for (int i = 0; i < amount && soldier; ++i) {
    eng::Entity* made = engine.Instantiate(*soldier, &crowd);
    if (!made) break;  // the template cannot be built: an error line has said why
    // New soldiers start at the centre; FormatStickman below sends them out to their slots.
    made->GetTransform().SetPosition(crowd.GetTransform().Position());
    made->GetTransform().SetRotation(eng::Quat::Identity());
    made->SetParent(&crowd, true);
    Soldier* s = made->Get<Soldier>();
    if (!s) {
      eng::Log::Error("PlayerSoldier: the soldier template '" + soldier->Name() + "' has no Soldier component");
      engine.Destroy(made);
      break;
    }
    soldiers.emplace_back(s);
  }
  ReportCount();
  FormatStickman();
}

void PlayerSoldier::ExtendFormation() {
  // Soldier i takes slot i, so there must be at least as many slots as list entries. Slots are
  // only added here, and without a first one there is no spiral to continue.
  if (soldiers.size() <= allGrids.size() || allGrids.empty()) return;
  // The designer's slots lie on a spiral from the centre out (slot i at spacing * sqrt(i) from the
  // first, turned by the golden angle each); new slots carry it on beside the last one, packed
  // closer (kDenserSpacing) so a crowd of hundreds stays about as wide as the track.
  GridItem* first = allGrids.front().Get();
  GridItem* last = allGrids.back().Get();
  if (!first || !last || !last->GetEntity().Parent()) return;
  eng::Entity& formation = *last->GetEntity().Parent();
  const eng::Vec3 centre = first->GetTransform().LocalPosition();
  const eng::Vec3 lastAt = last->GetTransform().LocalPosition() - centre;
  const float n = static_cast<float>(allGrids.size() - 1);
  // Solves distance = spacing * sqrt(n) for the spacing: a last slot with index 16 at distance 2
  // gives 2 / 4 = 0.5. A single slot has no distance to measure and takes the default.
  const float spacing = n > 0 && lastAt.Length() > 0 ? lastAt.Length() / std::sqrt(n) : kDefaultSlotSpacing;
  const float lastAngle = std::atan2(lastAt.z, lastAt.x);
  constexpr float kGoldenAngle = 2.3999632f;  // radians
  while (allGrids.size() < soldiers.size()) {
    const float i = static_cast<float>(allGrids.size());
    const float angle = lastAngle + kGoldenAngle * (i - n);
    // Only the growth beyond the last slot is packed closer; the radius carries on from lastAt
    // without a jump.
    const float r = lastAt.Length() + kDenserSpacing * spacing * (std::sqrt(i) - std::sqrt(n));
    eng::Entity* slot = GetEngine().CreateEntity("Slot" + std::to_string(allGrids.size()), &formation);
    slot->GetTransform().SetLocalPosition(centre + eng::Vec3{r * std::cos(angle), 0, r * std::sin(angle)});
    allGrids.emplace_back(slot->AddComponent<GridItem>());
  }
}

void PlayerSoldier::FormatStickman() {
  ExtendFormation();
  // All slots are freed and dealt out anew by index, so a soldier may change slots whenever the
  // list order has changed.
  for (auto& slot : allGrids)
    if (GridItem* g = slot.Get()) g->isAvailable = true;
  eng::TweenModule& tweens = eng::Tweens(GetEngine());
  const size_t n = std::min(allGrids.size(), soldiers.size());
  for (size_t i = 0; i < n; ++i) {
    GridItem* slot = allGrids[i].Get();
    if (!slot || !slot->isAvailable || !IsLiveSoldier(soldiers[i])) continue;
    Soldier& s = *soldiers[i];
    // A flying soldier keeps its course; its slot stays empty, and those behind it do not move up.
    if (s.IsFlying()) continue;
    s.GetEntity().SetParent(&slot->GetEntity(), true);
    // An unfinished glide would compete with the new one for the same local position.
    s.glide_.Kill();
    s.glide_ = tweens.LocalMove(s.GetEntity(), eng::Vec3{0, 0, 0}, kGlideSeconds).SetEase(eng::Ease::OutBack);
    slot->isAvailable = false;
  }
}

void PlayerSoldier::Explode(const Soldier& s) {
  // The burst needs the pool, but the soldier is destroyed with or without it.
  if (PoolingSystem* pool = PoolingSystem::Instance())
    pool->InstantiateAPS("OrangeExplosion", s.GetTransform().Position() + kRemoveBurstOffset);
  GetEngine().Destroy(&s.GetEntity());
}

void PlayerSoldier::RemoveSoldier(int amount) {
  if (amount >= static_cast<int>(soldiers.size())) {
    ClearList();
    return;
  }
  // Counts down so that erasing does not shift the entries still to go, and spares entry 0: with 5
  // entries and an amount of 2, entries 2 and 1 go, and the old 0, 3 and 4 remain.
  for (int i = amount; i >= 1; --i) {
    if (IsLiveSoldier(soldiers[i])) {
      Soldier& s = *soldiers[i];
      // A soldier whose parent is not a slot has none to give back.
      if (eng::Entity* parent = s.GetEntity().Parent())
        if (GridItem* slot = parent->Get<GridItem>()) slot->isAvailable = true;
      Explode(s);
    }
    soldiers.erase(soldiers.begin() + i);
  }
  ReportCount();
}

void PlayerSoldier::ClearList() {
  for (auto& s : soldiers)
    if (IsLiveSoldier(s)) Explode(*s);
  soldiers.clear();
  ReportCount();
}

void PlayerSoldier::SetParentNull() {
  for (auto& ref : soldiers) {
    if (!IsLiveSoldier(ref)) continue;
    Soldier& s = *ref;
    // Once the soldier is detached, a running glide to local zero would pull it towards the world
    // origin.
    s.glide_.Kill();
    s.GetEntity().SetParent(nullptr, true);
    EnableNavigation(s.GetEntity());
  }
}

void PlayerSoldier::SendSoldiersToWall(WallTarget* wall) {
  if (!wall) return;
  // Varies which soldiers are launched. The new order stays in the list, so the next
  // FormatStickman also hands out slots by it.
  Shuffle(soldiers);
  std::vector<Soldier*> ready;  // in list order: alive and not already flying
  for (auto& ref : soldiers)
    if (IsLiveSoldier(ref) && !ref->IsFlying()) ready.push_back(ref.Get());
  const int n = static_cast<int>(ready.size());
  const int h = wall->wallHp;
  // With 30 ready and wallHp 20, the first 20 fly, the other 10 stay and the flag is cleared after
  // the delay. With only 12 ready, all 12 fly and no clearing is scheduled.
  if (n >= h) {
    for (int i = 0; i < h; ++i) ready[i]->LaunchToWall.Raise(wall);
    // The call goes by the name that Register gives this operation, so a rename has to change
    // both.
    CallLater("ClearWallSequence", kWallSequenceDelay);
  } else {
    for (Soldier* s : ready) s->LaunchToWall.Raise(wall);
  }
}

void PlayerSoldier::ClearWallSequence() {
  // The flag was looked up once, in OnCreated; a track without one, or one destroyed since, makes
  // this a no-op.
  if (WallSequenceFlag* flag = _portalActivator.Get()) flag->wallSequence = false;
}

// The weapon shows on the soldiers themselves (no prop of the crowd's own).
void PlayerSoldier::EnableWeapon(int weaponIndex) {
  for (auto& s : soldiers)
    if (IsLiveSoldier(s)) s->EnableWeapon(weaponIndex);
}

void PlayerSoldier::Register(eng::TypeRegistry& types) {
  types.AddComponentType<PlayerSoldier>("PlayerSoldier")
      .Field("soldier", &PlayerSoldier::soldier)
      .Field("soldiers", &PlayerSoldier::soldiers)
      .Field("allGrids", &PlayerSoldier::allGrids)
      .Operation("InstantiateSoldiers", &PlayerSoldier::InstantiateSoldiers)
      .Operation("RemoveSoldier", &PlayerSoldier::RemoveSoldier)
      .Operation("EnableWeapon", &PlayerSoldier::EnableWeapon)
      .Operation("ClearWallSequence", &PlayerSoldier::ClearWallSequence);
}

}  // namespace game
