// One crowd member: weapons, poses and the flight into a wall.
#include "game/crowd/Soldier.h"

#include <cmath>

#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/LevelManager.h"
#include "game/crowd/CrowdTargets.h"
#include "game/crowd/PlayerMovement.h"
#include "game/crowd/PlayerSoldier.h"
#include "game/pooling/PoolingSystem.h"
#include "platform/animator/Animator.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/Random.h"

namespace game {

namespace {
constexpr float kAimBehindWall = -0.35f;               // the flight aims this far towards -z of the wall
const eng::Vec3 kBurstOffset{0, 0.5f, -0.4f};          // where the burst shows, from the wall's origin
}  // namespace

void Soldier::OnCreated() {
  _animator = GetEntity().Get<eng::Animator>();
  // Each soldier's run cycle starts elsewhere in the pass, so the crowd does not step in time: the
  // golden-ratio sequence over the places of this engine's soldier list spreads the phases evenly.
  const size_t index = GetEngine().Live<Soldier>().Places();
  const double offset = static_cast<double>(index + 1) * 0.6180339887;
  if (eng::Animator* a = _animator.Get()) a->cycleOffset = static_cast<float>(offset - std::floor(offset));
  BindWhileEnabled(&LaunchToWall, &Soldier::MoveTowardsWall);
  BindWhileEnabled(&EventManager::OnLevelComplete, &Soldier::SetDance);
  BindWhileEnabled(InstanceEvent(&LevelManager::OnLevelStart), &Soldier::StartRunning);
  BindWhileEnabled(InstanceEvent(&GameManager::OnStageFail), &Soldier::StopRunning);
}

void Soldier::OnEnabled() {
  // A soldier that joins a crowd already on its way runs with it.
  for (const eng::Entity* e = GetEntity().Parent(); e; e = e->Parent())
    if (const PlayerMovement* m = e->Get<PlayerMovement>()) {
      if (m->IsRunning()) StartRunning();
      break;
    }
}

void Soldier::StartRunning() {
  if (eng::Animator* a = _animator.Get()) a->SetBool("Move", true);
}

void Soldier::StopRunning() {
  glide_.Kill();  // it stays where the failure found it (and may collapse there)
  if (eng::Animator* a = _animator.Get()) a->SetBool("Move", false);
}

void Soldier::OnDestroyed() {
  if (PlayerSoldier* crowd = PlayerSoldier::Instance()) crowd->ReportCount();
}

void Soldier::EnableWeapon(int weaponIndex) {
  if (weaponIndex == 1) {
    if (eng::Entity* e = sword.Get()) e->SetActiveSelf(true);
  } else if (weaponIndex == 0) {
    if (eng::Entity* e = axe.Get()) e->SetActiveSelf(true);
  }
}

void Soldier::SetAnimatorFly() {
  if (eng::Animator* a = _animator.Get()) a->SetBool("Fly", true);
}

void Soldier::SetDance() {
  if (eng::Animator* a = _animator.Get()) a->SetBool("Dance", true);
}

void Soldier::MoveTowardsWall(WallTarget* wall) {
  if (launched_ || !wall) return;
  launched_ = true;
  glide_.Kill();
  SetAnimatorFly();
  eng::Engine& engine = GetEngine();
  const eng::Vec3 w = wall->GetTransform().Position();
  const float speed = static_cast<float>(engine.Rng().Range(8, 11));
  eng::Ref<Soldier> self = this;
  eng::Ref<WallTarget> target = wall;
  eng::Tweens(engine)
      .Move(GetEntity(), eng::Vec3{w.x, w.y, w.z + kAimBehindWall}, speed)
      .SetSpeedBased()
      .SetEase(eng::Ease::Linear)
      .OnComplete([self, target] {
        if (Soldier* s = self.Get()) s->Arrive(target);
      });
}

void Soldier::Arrive(eng::Ref<WallTarget> wall) {
  if (WallTarget* w = wall.Get(); w && !w->IsDestroyPending() && !w->GetEntity().IsDestroyPending()) {
    if (PoolingSystem* pool = PoolingSystem::Instance())
      pool->InstantiateAPS("OrangeExplosion", w->GetTransform().Position() + kBurstOffset, eng::Quat::Identity());
    w->TakeDamage();
  }
  if (PlayerSoldier* crowd = PlayerSoldier::Instance()) crowd->Forget(*this);
  GetEngine().Destroy(&GetEntity());
}

void Soldier::Register(eng::TypeRegistry& types) {
  types.AddComponentType<Soldier>("Soldier").Field("axe", &Soldier::axe).Field("sword", &Soldier::sword);
}

}  // namespace game
