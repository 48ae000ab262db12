// The finish line, the boss fight and the confetti.
#include "game/track/Boss.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "game/audio/SoundMagr.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/Managers.h"
#include "game/core/Vibration.h"
#include "game/crowd/PlayerMovement.h"
#include "game/crowd/Soldier.h"
#include "game/pooling/PoolingSystem.h"
#include "platform/animator/Animator.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/particles/ParticleEffect.h"
#include "platform/physics/PhysicsModule.h"
#include "platform/render/Camera.h"
#include "platform/services/Diagnostics.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"

namespace game {

namespace {
const eng::Vec3 kSplatOffset{0, 0.1f, 0};

// True for an empty reference and also for an entity already on its way out that can still be
// reached, so callers treat both as no longer there.
bool Gone(const eng::Entity* e) { return !e || e->IsGoingAway(); }

// The first PlayerMovement in the loaded scenes, inactive entities included.
PlayerMovement* FindCrowdRoot(const eng::Engine& engine) {
  for (int i = 0; i < engine.LoadedSceneCount(); ++i)
    for (const auto& root : engine.LoadedSceneAt(i)->Roots())
      if (PlayerMovement* m = root->FindInDescendants<PlayerMovement>(true)) return m;
  return nullptr;
}

void Splat(const eng::Entity& at) {
  if (PoolingSystem* pool = PoolingSystem::Instance())
    pool->InstantiateAPS("OrangeExplosionSplat", at.GetTransform().LocalPosition() + kSplatOffset);
}
}  // namespace

// ---- finish line

void Finishline::TriggerEnter(eng::Entity&) {
  if (hasCollied) return;
  hasCollied = true;  // set first: a contact delivered while OnFinish runs raises nothing
  EventManager::OnFinish.Raise();
}

// ---- boss


void BossCharacter::OnCreated() {
  // May stay empty: SetAttack and the death code both test the reference, so a boss without an
  // animator still fights.
  _animator = GetEntity().Get<eng::Animator>();
  BindWhileEnabled(&EventManager::OnFinish, &BossCharacter::InitiateAttack);
}

void BossCharacter::SetAttack(bool value) {
  if (eng::Animator* a = _animator.Get()) a->SetBool("Attack", value);
}

// Runs each frame from OnFrame, and directly wherever barShown_ changes, so the bar follows at
// once. The bar entity is the parent of the fill image, found anew on each call.
void BossCharacter::PlaceHealthBar() {
  eng::Image* fill = healthBar.Get();
  eng::Entity* bar = fill ? fill->GetEntity().Parent() : nullptr;
  // Only a bar on a canvas is shown, hidden and placed (never the boss itself).
  const eng::Canvas* canvas = bar ? bar->FindInAncestors<eng::Canvas>() : nullptr;
  if (!canvas || bar->FindInAncestors<BossCharacter>()) return;
  if (bar->ActiveSelf() != barShown_) bar->SetActiveSelf(barShown_);
  if (!barShown_ || barAbove <= 0) return;
  eng::Engine& engine = GetEngine();
  eng::Camera* camera = eng::Camera::Main(engine);
  if (!camera) return;
  // No value means the point has no place on the screen; the bar then stays where it was last put.
  const std::optional<eng::Vec3> screen =
      camera->WorldToScreen(GetTransform().Position() + eng::Vec3{0, barAbove, 0}, engine.ScreenSize());
  if (!screen) return;
  // The point goes from world to screen to canvas and back to world, because SetPosition takes a
  // world position while the bar must line up with a point seen through the camera.
  bar->GetTransform().SetPosition(canvas->CanvasToWorld(canvas->ScreenToCanvas({screen->x, screen->y}, engine.ScreenSize())));
}

// Targets are gathered once, when the finish line is crossed; soldiers made after this call are
// not added. readyToAttack stays false for kFightDelay, and OnFrame drains no health until
// StartFight sets it.
void BossCharacter::InitiateAttack() {
  barShown_ = true;
  PlaceHealthBar();
  for (Soldier* s : GetEngine().FindAllOfType<Soldier>()) {
    eng::Entity* e = &s->GetEntity();
    // allTargets is a registered field and may already hold entries, so a soldier listed there is
    // not added twice.
    if (std::none_of(allTargets.begin(), allTargets.end(), [e](const eng::Ref<eng::Entity>& t) { return t.Get() == e; }))
      allTargets.emplace_back(e);
  }
  RunLater(kFightDelay, [this] { StartFight(); });
}

// Erases gone entries from the caller's list first, which is why the loop can use `t` without a
// null test. The strict comparison keeps the earlier of two equals: distances 3, 1.5 and 1.5 give
// the second entry. An empty list gives null.
eng::Entity* BossCharacter::GetClosestEnemy(std::vector<eng::Ref<eng::Entity>>& enemies) {
  std::erase_if(enemies, [](const eng::Ref<eng::Entity>& t) { return Gone(t.Get()); });
  const eng::Vec3 at = GetTransform().Position();
  eng::Entity* best = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (const auto& t : enemies) {
    const float d = eng::Distance(at, t->GetTransform().Position());
    if (d < bestDistance) {
      bestDistance = d;
      best = t.Get();
    }
  }
  return best;
}

void BossCharacter::OnFrame() {
  PlaceHealthBar();
  if (!readyToAttack) {
    SetAttack(false);
    return;
  }
  ++fightFrames_;
  // Drained per frame, not per second, so the length of the fight follows the frame rate: the 286
  // frames of a boss at 100 last about 4.8 s at 60 frames per second.
  health -= kDrainPerFrame;
  // A fullHealth of 0 or less falls back to kFullHealth, which avoids a division by zero. After
  // 100 fight frames a boss that began at 100 has 65 left and the fill is 0.65.
  if (eng::Image* bar = healthBar.Get()) bar->SetFillAmount(health / (fullHealth > 0 ? fullHealth : kFullHealth));
  fightSeconds_ += GetEngine().DeltaTime();
  // The slack lets a sum such as 0.99995 count as the full second. nextReport_ moves on even when
  // nobody listens, so a listener that joins late gets no backlog.
  if (fightSeconds_ >= nextReport_ - kReportSlack) {
    nextReport_ += 1;
    if (eng::Diagnostics::Listening()) eng::Diagnostics::Report({{"boss", std::string("health")}, {"value", health}});
  }
  if (health <= 0) {
    EventManager::OnLevelComplete.Raise();
    if (eng::Animator* a = _animator.Get()) a->SetBool("Dead", true);
    if (GameManager* gm = GameManager::Instance()) gm->CompleteStage(true);
    // The emptied bar goes with the boss: the fall is what shows the kill.
    barShown_ = false;
    // Called here because the component is disabled on the next line and no later frame would hide
    // the bar.
    PlaceHealthBar();
    // Health stays at or below 0 from now on, so another OnFrame would raise OnLevelComplete and
    // complete the stage again.
    SetEnabled(false);
  }
  currentTarget = GetClosestEnemy(allTargets);
  if (!currentTarget) CrowdDefeated();
  if (eng::Entity* target = currentTarget.Get();
      target && eng::Distance(GetTransform().Position(), target->GetTransform().Position()) <= kReach)
    SetAttack(true);
}

// The losing end of the fight. The stage fails even when no crowd root is found; only the splat,
// the hiding and the idle pose depend on it. The root is deactivated, not destroyed.
void BossCharacter::CrowdDefeated() {
  PlayerMovement* root = FindCrowdRoot(GetEngine());
  if (root) {
    currentTarget = &root->GetEntity();
    Splat(root->GetEntity());
    root->GetEntity().SetActiveSelf(false);
    const auto& animators = root->Animator();
    if (!animators.empty())
      if (eng::Animator* a = animators.front().Get()) a->SetBool("Idle", true);
  }
  if (GameManager* gm = GameManager::Instance()) gm->CompleteStage(false);
  SetAttack(false);
  // Makes the next OnFrame return early, so the boss stops losing health and the stage is not
  // failed again.
  readyToAttack = false;
}

// Turns towards where the target stands at the moment of the call; a target that moves during the
// turn is not followed.
void BossCharacter::SetRotationNextSoldier() {
  eng::Entity* target = currentTarget.Get();
  if (!target) return;
  eng::Tweens(GetEngine()).LookAt(GetEntity(), target->GetTransform().Position(), kTurnSeconds, eng::Vec3::Up());
}

// The sphere is centred one forward vector ahead with radius kSmashRadius. With a forward vector
// of length 1 it spans 0 to 2 units in front of the boss, the same distance as kReach.
void BossCharacter::ExplodeSoldiers() {
  eng::Engine& engine = GetEngine();
  const eng::Vec3 centre = GetTransform().Position() + GetTransform().Forward();
  std::vector<const eng::Entity*> smashed;
  for (eng::Collider* c : engine.GetModule<eng::PhysicsModule>().OverlapSphere(centre, kSmashRadius)) {
    eng::Entity& e = c->GetEntity();
    // An entity with several colliders can come up several times in the overlap. The `smashed`
    // list makes it count once, and Gone skips soldiers that are already being destroyed.
    if (!e.Get<Soldier>() || Gone(&e) || std::find(smashed.begin(), smashed.end(), &e) != smashed.end()) continue;
    smashed.push_back(&e);
    std::erase_if(allTargets, [&e](const eng::Ref<eng::Entity>& t) { return t.Get() == &e; });
    Splat(e);
    engine.Destroy(&e);
    SoundMagr::PlayOnInstance(kHitSound);
  }
  // The hit sound plays for each soldier above; the smash sound and the vibration come once per
  // blow, and a blow that hits nobody gives neither.
  if (!smashed.empty()) {
    SoundMagr::PlayOnInstance(kBossSmashSound);
    Vibration::Pulse(GetEngine(), Buzz::SoldiersLost);
  }
}

// ---- confetti

void EndGameConfettiController::OnCreated() {
  // OnStageSuccess belongs to a GameManager instance, unlike the static OnFinish, so the binding
  // is made conditional on ManagerRootPresent.
  SetBindingCondition(&ManagerRootPresent);
  BindWhileEnabled(InstanceEvent(&GameManager::OnStageSuccess), &EndGameConfettiController::Play);
}

void EndGameConfettiController::Play() {
  eng::ParticleEffect* effect = GetEntity().Get<eng::ParticleEffect>();
  if (!effect) return;
  eng::Camera* camera = inFrontOfCamera > 0 ? eng::Camera::Main(GetEngine()) : nullptr;
  // With no main camera, or one in another scene, the entity is left where it is and the effect
  // still plays.
  if (camera && camera->GetEntity().GetScene() == GetEntity().GetScene()) {
    // Carried by the camera, so the confetti stays in view while the camera moves on.
    GetEntity().SetParent(&camera->GetEntity(), false);
    // An inFrontOfCamera of 6 puts the effect at (0, 2, 6) in the camera's own space. Position and
    // rotation are both set because SetParent alone does not give this placement.
    GetTransform().SetLocalPosition({0, inFrontOfCamera / 3, inFrontOfCamera});
    GetTransform().SetLocalRotation(eng::Quat::Identity());
  }
  effect->Play();
}

// ---- registration

void Finishline::Register(eng::TypeRegistry& types) { types.AddComponentType<Finishline>("Finishline"); }

void BossCharacter::Register(eng::TypeRegistry& types) {
  types.AddComponentType<BossCharacter>("BossCharacter")
      .Field("health", &BossCharacter::health)
      .Field("fullHealth", &BossCharacter::fullHealth)
      .Field("healthBar", &BossCharacter::healthBar)
      .Field("barAbove", &BossCharacter::barAbove)
      .Field("allTargets", &BossCharacter::allTargets)
      .Operation("SetRotationNextSoldier", &BossCharacter::SetRotationNextSoldier)
      .Operation("ExplodeSoldiers", &BossCharacter::ExplodeSoldiers);
}

void EndGameConfettiController::Register(eng::TypeRegistry& types) {
  types.AddComponentType<EndGameConfettiController>("EndGameConfettiController")
      .Field("inFrontOfCamera", &EndGameConfettiController::inFrontOfCamera);
}

}  // namespace game
