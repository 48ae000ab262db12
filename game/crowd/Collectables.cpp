// Collectors and the standard collectable.
#include "game/crowd/Collectables.h"

#include <climits>

#include "game/core/EventManager.h"
#include "game/core/PlayerPrefKeys.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/particles/ParticleEffect.h"
#include "platform/services/Preferences.h"

namespace game {

namespace {
// The first ICollectable on `e` or its active descendants, depth-first.
ICollectable* FindCollectable(const eng::Entity& e, bool isRoot) {
  // An inactive child is skipped with everything below it, while the touched entity itself is
  // looked at whether or not it is active.
  if (!isRoot && !e.ActiveInHierarchy()) return nullptr;
  // The entity's own components come before its children, and one waiting for destruction is
  // passed over in favour of the next match.
  for (const auto& owned : e.Components())
    if (auto* c = dynamic_cast<ICollectable*>(owned.get()); c && !owned->IsDestroyPending()) return c;
  for (const auto& child : e.Children())
    if (ICollectable* c = FindCollectable(*child, false)) return c;
  return nullptr;
}
}  // namespace

// One contact collects at most one thing: the search stops at its first hit, even if more
// collectables lie below the touched entity.
void Collector::CollectFrom(eng::Entity& touched) {
  if (ICollectable* collectable = FindCollectable(touched, true)) collectable->Collect(*this);
}

void Collector::OnTriggerEnter(eng::Collider& other) { CollectFrom(other.GetEntity()); }

void Collector::OnCollisionEnter(const eng::Collision& collision) {
  if (collision.collider) CollectFrom(collision.collider->GetEntity());
}

void Collector::Register(eng::TypeRegistry& types) { types.AddComponentType<Collector>("Collector"); }

void CollectableBase::Collect(Collector&) {
  if (collected_) return;
  // Set before the effect and the event, so a second contact, or a call made from inside the
  // event, returns at the check above and cannot count the gem twice.
  collected_ = true;
  eng::Engine& engine = GetEngine();
  const eng::Vec3 position = GetTransform().Position();
  if (CollectEffectTemplate) {
    if (eng::Entity* effect = engine.Instantiate(*CollectEffectTemplate)) {
      effect->GetTransform().SetPosition(position);
      effect->GetTransform().SetRotation(GetTransform().Rotation());
      if (auto* particles = effect->Get<eng::ParticleEffect>()) {
        particles->stopAction = eng::ParticleStopAction::Destroy;
      } else {
        // The delayed call holds a Ref, not a raw pointer, because the effect may already be
        // destroyed by the time it runs.
        eng::Ref<eng::Entity> made = effect;
        RunLater(kEffectLifetime, [made] {
          if (eng::Entity* e = made.Get()) eng::Engine::Current().Destroy(e);
        });
      }
    }
  }
  if (uiCollectEffect) {
    const int stored = engine.Prefs().GetInt(PlayerPrefKeys::Coin, 0);
    // At INT_MAX another gem would overflow the signed count, so the count stays there; the pickup
    // is still announced.
    if (stored < INT_MAX) engine.Prefs().SetInt(PlayerPrefKeys::Coin, stored + 1);
    EventManager::OnGemCollected.Raise(position, [] {});
  }
  GetEntity().SetActiveSelf(false);
}

void CollectableBase::Register(eng::TypeRegistry& types) {
  types.AddComponentType<CollectableBase>("CollectableBase")
      .Field("CollectEffectTemplate", &CollectableBase::CollectEffectTemplate)
      .Field("uiCollectEffect", &CollectableBase::uiCollectEffect);
}

}  // namespace game
