// PoolingSystem: start-up copies and audio sources, hand-out by identifier or template, growth,
// and giving copies back.
#include "game/pooling/PoolingSystem.h"

#include <utility>

#include "game/pooling/IPoolable.h"
#include "game/pooling/PoolObject.h"
#include "game/pooling/PooledEffect.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/tween/Tween.h"

namespace game {

namespace {

// Keeps ready-made copies of templates under the pool's entity, hands out the inactive ones and
// resets them when they come back. There is no separate free list: handing a copy out activates it
// and DestroyAPS deactivates it, and that state alone puts it back in circulation. The start step
// fills each entry through MakeCopy, and HandOut uses the same function to grow an entry that has
// run out. Requests by identifier also run Initilize on the copy, while requests by template do
// not. Audio sources live in their own list and count as free while they are not playing.
constexpr int kAudioSourceCount = 20;

bool Doomed(const eng::Entity& e) { return e.IsGoingAway(); }

// Collects references, not plain pointers, because DestroyAPS walks the list while kill callbacks
// run, and those may destroy entities in it.
void CollectSubtree(eng::Entity& e, std::vector<eng::Ref<eng::Entity>>& out) {
  out.emplace_back(&e);
  for (auto& child : e.Children()) CollectSubtree(*child, out);
}

}  // namespace

void PoolingSystem::OnStarted() { InitilizePool(); }

void PoolingSystem::InitilizePool() {
  InitilizeObjects();
  InitilizeAudioSources();
}

void PoolingSystem::InitilizeObjects() {
  for (size_t i = 0; i < SourceObjects.size(); ++i) {
    // With DefaultCount at 10, a minimum of 0 makes 10 copies and a minimum of 3 makes 3. A
    // negative minimum makes none, so such an entry starts empty and relies on growth.
    const int n = SourceObjects[i].MinNumberOfObject != 0 ? SourceObjects[i].MinNumberOfObject : DefaultCount;
    for (int k = 0; k < n; ++k) {
      eng::Entity* copy = MakeCopy(SourceObjects[i], false);
      if (!copy) break;  // the template is missing or cannot be built (its error is logged)
      if (SourceObjects[i].AutoDestroy) copy->AddComponent<PoolObject>();
    }
  }
}

eng::AudioSource* PoolingSystem::MakeAudioSource(eng::Entity& holder) {
  eng::Entity* e = GetEngine().CreateEntity("PooledSource");
  e->GetTransform().SetPosition(eng::Vec3::Zero());
  e->SetParent(&holder, true);
  auto* source = e->AddComponent<eng::AudioSource>();
  source->playOnAwake = false;
  // A looping sound would keep its source playing until stopped, and GetAudioSource would pass
  // over it all that time.
  source->loop = false;
  pooledAudioSources.emplace_back(source);
  return source;
}

void PoolingSystem::InitilizeAudioSources() {
  // GetAudioSource finds this entity again by its name, so both places must use the same one or
  // the set cannot grow.
  eng::Entity* holder = GetEngine().CreateEntity("AudioHolder");
  holder->SetParent(&GetEntity(), true);
  holder->GetTransform().SetPosition(eng::Vec3::Zero());
  for (int i = 0; i < kAudioSourceCount; ++i) MakeAudioSource(*holder);
}

// Returns nullptr and records nothing when the template is missing or cannot be instantiated.
eng::Entity* PoolingSystem::MakeCopy(::game::SourceObjects& entry, bool active) {
  if (!entry.SourceTemplate) return nullptr;
  eng::Entity* copy = GetEngine().Instantiate(*entry.SourceTemplate, &GetEntity(), eng::InstantiateOptions{nullptr, active});
  if (!copy) return nullptr;
  if (active) copy->SetActiveSelf(true);  // handed out active even when the template is inactive
  // The two lists grow together with nothing run in between, so index k means the same copy in
  // both; MadeScaleOf depends on that.
  entry.clones.emplace_back(copy);
  entry.madeScales.push_back(copy->GetTransform().LocalScale());
  return copy;
}

// Takes the first free copy of the first matching entry, then tries to grow that entry, and moves
// on to a later match only when growth is not allowed. For example, if two entries share an
// identifier and the first has all its copies active with AllowGrow false, a free copy of the
// second is returned.
template <class Match>
eng::Entity* PoolingSystem::HandOut(Match&& match, bool byIdentifier) {
  for (size_t i = 0; i < SourceObjects.size(); ++i) {
    if (!match(SourceObjects[i])) continue;
    // Hooks run by activation may ask the pool again, so the lists are read by index each time.
    for (size_t k = 0; k < SourceObjects[i].clones.size(); ++k) {
      eng::Entity* copy = SourceObjects[i].clones[k].Get();
      if (!copy || Doomed(*copy) || copy->ActiveInHierarchy()) continue;
      // Activation and Initilize can run code that destroys the copy; the reference then reads
      // empty and the caller gets nullptr instead of a dangling pointer.
      eng::Ref<eng::Entity> held(copy);
      copy->SetActiveSelf(true);
      if (byIdentifier && held)
        if (auto* poolable = copy->Get<IPoolable>()) poolable->Initilize();
      return held.Get();
    }
    if (!SourceObjects[i].AllowGrow) continue;  // a later entry with the same identifier may serve
    const bool autoDestroy = SourceObjects[i].AutoDestroy;
    eng::Entity* copy = MakeCopy(SourceObjects[i], true);
    // A failed build ends the search here; later matching entries are not tried.
    if (!copy) return nullptr;
    if (!byIdentifier) return copy;
    eng::Ref<eng::Entity> held(copy);
    if (auto* poolable = copy->Get<IPoolable>()) poolable->Initilize();
    if (held && autoDestroy) copy->AddComponent<PoolObject>();
    return held.Get();
  }
  return nullptr;
}

eng::Entity* PoolingSystem::InstantiateAPS(const std::string& Id) {
  return HandOut([&](const ::game::SourceObjects& e) { return e.ID == Id; }, true);
}

// The position is applied after activation and Initilize have run, so those hooks still see the
// place where the copy was left and must not rely on the requested one.
eng::Entity* PoolingSystem::InstantiateAPS(const std::string& iD, eng::Vec3 position) {
  eng::Entity* copy = InstantiateAPS(iD);
  if (copy) copy->GetTransform().SetPosition(position);
  return copy;
}

eng::Entity* PoolingSystem::InstantiateAPS(const std::string& iD, eng::Vec3 position, eng::Quat rotation) {
  eng::Entity* copy = InstantiateAPS(iD);
  if (copy) {
    copy->GetTransform().SetPosition(position);
    copy->GetTransform().SetRotation(rotation);
  }
  return copy;
}

eng::Entity* PoolingSystem::InstantiateAPS(const eng::Template* sourceTemplate) {
  // Without this check a null request would match an entry that has no template set.
  if (!sourceTemplate) return nullptr;
  return HandOut([&](const ::game::SourceObjects& e) { return e.SourceTemplate.get() == sourceTemplate; }, false);
}

eng::Entity* PoolingSystem::InstantiateAPS(const eng::Template* sourceTemplate, eng::Vec3 position) {
  eng::Entity* copy = InstantiateAPS(sourceTemplate);
  if (copy) copy->GetTransform().SetPosition(position);
  return copy;
}

// A source becomes taken only by playing: two calls with no playback started in between can return
// the same source.
eng::AudioSource* PoolingSystem::GetAudioSource() {
  for (auto& source : pooledAudioSources)
    if (source && !source->IsPlaying()) return source.Get();
  eng::Entity* holder = GetEntity().FindChild("AudioHolder");
  if (!holder) return nullptr;
  return MakeAudioSource(*holder);
}

// Returns nullptr for an entity this pool did not make; DestroyAPS then leaves its scale alone,
// unless a PoolObject recorded one.
const eng::Vec3* PoolingSystem::MadeScaleOf(const eng::Entity& clone) const {
  for (const auto& entry : SourceObjects)
    for (size_t k = 0; k < entry.clones.size() && k < entry.madeScales.size(); ++k)
      if (entry.clones[k].Get() == &clone) return &entry.madeScales[k];
  return nullptr;
}

void PoolingSystem::DestroyAPS(eng::Entity* clone) {
  if (!clone || Doomed(*clone)) return;
  eng::Ref<eng::Entity> held(clone);

  // Its running tweens end first (their kill callbacks may give it back again: that repeats these
  // steps on it and is harmless).
  if (auto* tweens = GetEngine().FindModule<eng::TweenModule>()) {
    // The whole subtree is listed before any tween is killed, so callbacks that change the
    // hierarchy cannot disturb the walk.
    std::vector<eng::Ref<eng::Entity>> subtree;
    CollectSubtree(*clone, subtree);
    for (auto& e : subtree)
      if (e) tweens->KillTweensOf(*e);
  }
  // The kill callbacks may have destroyed the copy, so it is checked again before it is touched.
  if (!held || Doomed(*clone)) return;

  eng::Transform& t = clone->GetTransform();
  const eng::Transform& pool = GetTransform();
  t.SetPosition(pool.Position());
  t.SetRotation(pool.Rotation());
  const PoolObject* po = clone->Get<PoolObject>();
  if (po && po->HasRecordedScale()) t.SetLocalScale(po->initScale);
  else if (const eng::Vec3* made = MadeScaleOf(*clone)) t.SetLocalScale(*made);
  clone->SetParent(&GetEntity(), true);
  if (auto* poolable = clone->Get<IPoolable>()) poolable->Dispose();
  // Deactivation comes last because it makes the copy free: done earlier, a request made from
  // Dispose could be handed a copy that is still being reset.
  if (held) clone->SetActiveSelf(false);
}

void PoolingSystem::DestroyAPS(eng::Entity* clone, float waitTime) {
  StartSequence(DestroyAPSCo(eng::Ref<eng::Entity>(clone), waitTime));
}

eng::Sequence PoolingSystem::DestroyAPSCo(eng::Ref<eng::Entity> clone, float waitTime) {
  co_await eng::WaitSeconds{waitTime};
  // A copy destroyed during the wait reads as null here, which DestroyAPS ignores.
  DestroyAPS(clone.Get());
}

void PoolingSystem::Register(eng::TypeRegistry& types) {
  // The clones and madeScales lists are not registered; MakeCopy fills them at run time.
  types.AddRecordType<::game::SourceObjects>("SourceObjects")
      .Field("ID", &SourceObjects::ID)
      .Field("SourceTemplate", &SourceObjects::SourceTemplate)
      .Field("MinNumberOfObject", &SourceObjects::MinNumberOfObject)
      .Field("AllowGrow", &SourceObjects::AllowGrow)
      .Field("AutoDestroy", &SourceObjects::AutoDestroy);
  types.AddComponentType<PoolingSystem>("PoolingSystem")
      .Field("SourceObjects", &PoolingSystem::SourceObjects)
      .Field("DefaultCount", &PoolingSystem::DefaultCount)
      .Operation("InstantiateAPS", &PoolingSystem::InstantiateById)
      .Operation("InitilizePool", &PoolingSystem::InitilizePool)
      .Operation("InitilizeObjects", &PoolingSystem::InitilizeObjects)
      .Operation("InitilizeAudioSources", &PoolingSystem::InitilizeAudioSources);
  PoolObject::Register(types);
  PooledEffect::Register(types);
}

}  // namespace game
