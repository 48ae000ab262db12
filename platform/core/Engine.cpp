// The engine's frame loop, scene management, lifecycle bookkeeping and deferred destruction.
// The order of hooks and frame stages is written down in Engine.h.
#include "platform/core/Engine.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <future>
#include <iterator>
#include <stdexcept>

#include "platform/core/Background.h"
#include "platform/data/Asset.h"
#include "platform/data/DataFile.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/ComplianceService.h"
#include "platform/services/Haptics.h"
#include "platform/services/Log.h"
#include "platform/services/Preferences.h"
#include "platform/services/Random.h"

namespace eng {

namespace {
// Moves entities and components through their lives, one frame at a time. Changes to an active
// flag, parent or scene become flags on the entities in SetHierarchyFlags, and SyncComponent then
// compares a component's wanted state with live_ and runs the hooks for the difference. The start,
// frame and live lists hold raw pointers, and a component stores its index in them, so leaving a
// list nulls an entry and the gap is closed later, when no loop is walking the list. Scene
// operations and destroys wait in queues until the end of Step, which is why pointers stay usable
// while hooks run.
Engine* g_current = nullptr;

// The vector is a function-local static, built at first use, so a reset can be registered from a
// static initializer in another file whatever order those run in.
std::vector<std::function<void()>>& ClassStateResets() {
  static std::vector<std::function<void()>> resets;
  return resets;
}

void SetSceneRecursive(Entity& e, Scene* scene);
}  // namespace

void AddClassStateReset(std::function<void()> reset) { ClassStateResets().push_back(std::move(reset)); }

// `parsed` is a valid future only for the two load kinds; an unload leaves it empty, so code that
// waits on it tests valid() first. `state` is shared with the AsyncOp handed to the caller, which
// is how the result gets back.
struct Engine::PendingSceneOp {
  enum class Kind { LoadInPlace, LoadAdditive, Unload } kind;
  int buildIndex;
  std::shared_ptr<AsyncOpState> state;
  std::future<ParsedFile> parsed;
};

namespace detail {
double EngineTimeNow() { return g_current ? g_current->Time() : 0.0; }
}  // namespace detail

// Entity internals the engine needs, kept out of the public Entity interface.
struct EntityAccess {
  static std::vector<std::unique_ptr<Entity>>& Children(Entity& e) { return e.children_; }
  static void SetScene(Entity& e, Scene* s) { e.scene_ = s; }
  // Changes the link to the parent only; the caller moves the owning pointer. The counts are read
  // before parent_ changes, because Reparented is given the state from under the old parent.
  static void SetParent(Entity& e, Entity* p) {
    const Transform::Counts before = e.transform_.CountsNow();
    e.parent_ = p;
    e.transform_.Reparented(before);
  }
};

namespace {
void SetSceneRecursive(Entity& e, Scene* scene) {
  EntityAccess::SetScene(e, scene);
  for (auto& child : EntityAccess::Children(e)) SetSceneRecursive(*child, scene);
}
}  // namespace

Engine::Engine(EngineConfig config)
    : dataDir_(std::move(config.dataDir)),
      saveDir_(std::move(config.saveDir)),
      screenSize_(config.screenSize),
      sceneReads_(config.sceneReads),
      sceneOpLimit_(std::move(config.sceneOpLimit)),
      sceneFileReader_(config.sceneFileReader ? std::move(config.sceneFileReader) : ReadJsonFile),
      types_(std::make_unique<TypeRegistry>()),
      rng_(std::make_unique<Random>(config.seed)) {
  // Made current before the resets and installers run, so they can already use Engine::Current().
  // The engine that was current is remembered for the destructor to put back.
  previous_ = g_current;
  g_current = this;
  for (auto& reset : ClassStateResets()) reset();
  if (config.installModules) config.installModules(*this);
  for (auto& m : modules_) m->RegisterTypes(*types_);
  if (config.registerTypes) config.registerTypes(*types_);
  // Runs once both the modules and the game have registered their types, so a base may come from
  // either side.
  types_->ResolveBases();
  assets_ = std::make_unique<AssetStore>(dataDir_, *types_);
  prefs_ = saveDir_.empty() ? std::make_unique<PreferenceStore>()
                            : std::make_unique<PreferenceStore>(saveDir_ / "prefs.json");
  compliance_ = std::make_unique<RecordingComplianceService>();
  haptics_ = std::make_unique<NoHaptics>();
  persistent_ = std::make_unique<Scene>("Persistent", -1);
  persistent_->loaded_ = true;
  // Modules attach after the assets, preferences, other services and the persistent scene exist,
  // so Attach can use them.
  for (auto& m : modules_) m->Attach(*this);
  if (!dataDir_.empty()) ReadBuildList();
}

Engine::~Engine() {
  // Waits for reads still in progress, so no worker is inside the scene reader when the engine
  // goes away.
  for (auto& op : sceneOps_)
    if (op.parsed.valid()) op.parsed.wait();
  // Scenes go before the modules, so OnDisabled and OnDestroyed can still reach a module through
  // FindModule.
  ReleaseScenes();
  scheduler_.Clear();
  for (auto& m : modules_) m->Shutdown(*this);
  modules_.clear();
  // Engines that overlap must end in the reverse order of their making, since each one restores
  // its predecessor.
  g_current = previous_;
}

Engine& Engine::Current() {
  if (!g_current) throw std::logic_error("no engine is running");
  return *g_current;
}
Engine* Engine::CurrentOrNull() { return g_current; }

// ---------------------------------------------------------------- build list

void Engine::ReadBuildList() {
  const std::filesystem::path file = dataDir_ / "build_list.json";
  BuildListRead read = ReadBuildListFile(file, file.generic_string(), types_->FixedScenes());
  if (!read.error.empty()) {
    // A failed read leaves the build list as it was, and the scene sources below are not consulted
    // either.
    Log::Error(read.error);
    return;
  }
  buildList_.clear();
  for (BuildListEntry& e : read.scenes) buildList_.push_back(BuildEntry{std::move(e.name), std::move(e.path)});
  // Sources come after the file's entries, and AddToBuildList skips a name already present, so the
  // file's path wins over a source's path for the same scene.
  for (const auto& source : types_->SceneSources())
    for (auto& [name, path] : source(dataDir_)) AddToBuildList(name, path);
}

int Engine::BuildIndexOf(std::string_view name) const {
  for (size_t i = 0; i < buildList_.size(); ++i)
    if (buildList_[i].name == name) return static_cast<int>(i);
  return -1;
}

bool Engine::AddToBuildList(const std::string& name, const std::string& path) {
  if (!IsPlainName(name)) return false;
  // A known name keeps its old path and the call still returns true. New entries go at the end, so
  // indexes already held by pending scene operations keep their meaning.
  if (BuildIndexOf(name) < 0) buildList_.push_back(BuildEntry{name, path});
  return true;
}

// ---------------------------------------------------------------- modules

void Engine::SetCompliance(std::unique_ptr<ComplianceService> service) { compliance_ = std::move(service); }

void Engine::SetHaptics(std::unique_ptr<Haptics> haptics) {
  haptics_ = haptics ? std::move(haptics) : std::make_unique<NoHaptics>();
}

void Engine::AddModule(std::unique_ptr<EngineModule> module) { modules_.push_back(std::move(module)); }

// ---------------------------------------------------------------- frame loop

void Engine::Step(float dt) {
  deltaTime_ = dt;
  time_ += dt;
  ++frame_;
  scheduler_.BeginFrame(frame_);
  pointer_.Latch();
  for (auto& m : modules_) m->InputStage(*this);
  RunStartStage();
  for (auto& m : modules_) m->PhysicsStage(*this, dt);
  RunFrameStage();
  scheduler_.Step(time_);
  for (auto& m : modules_) m->AnimationStage(*this, dt);
  // Runs before the destroys, so anything that a new scene's hooks ask to destroy goes in this
  // same frame.
  CompleteSceneOps();
  FlushDestroys();
  // Comes last so that it also closes the gaps left by this frame's unloads and destroys.
  CompactLiveLists();
}

void Engine::RunStartStage() {
  // The size is read again on each pass because OnStarted can enable or create components, which
  // append themselves here and start in this same stage. With three entries, a component added by
  // the second hook becomes entry 3 and is reached in turn.
  for (size_t i = 0; i < startList_.size(); ++i) {
    Component* c = startList_[i];
    if (!c) continue;
    // The slot and started_ are settled before the hook, so a component that switches itself off
    // and on inside OnStarted is not queued a second time.
    startList_[i] = nullptr;
    c->startSlot_ = -1;
    if (c->live_ && !c->started_) {
      c->started_ = true;
      c->OnStarted();
    }
  }
  startList_.clear();
}

void Engine::RunFrameStage() {
  // The count is fixed up front: a component appended during the stage waits for the next frame.
  const size_t n = frameList_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = frameList_[i];
    // A component that became live after the start stage, for example in a physics callback, is in
    // the list but not started, so it is passed over until its OnStarted has run.
    if (!c || !c->started_ || !c->live_) continue;
    if (!c->liveType_->noFrameStep) c->OnFrame();
    // The flag is tested again because the call just made may have set it. The slot is compared
    // with c because a hook can take c out of this slot, and its frameSlot_ would then no longer
    // be i.
    if (c->liveType_->noFrameStep && frameList_[i] == c) {  // its type has no per-frame step
      frameList_[i] = nullptr;
      c->frameSlot_ = -1;
      frameListHoles_ = true;
    }
  }
  // Gaps are closed after the walk, since moving entries during it would skip some. Order is kept
  // and the stored indexes follow: [A, null, B] becomes [A, B], and B's frameSlot_ goes from 2 to
  // 1.
  if (frameListHoles_) {
    size_t out = 0;
    for (size_t i = 0; i < frameList_.size(); ++i) {
      if (Component* c = frameList_[i]) {
        c->frameSlot_ = static_cast<int>(out);
        frameList_[out++] = c;
      }
    }
    frameList_.resize(out);
    frameListHoles_ = false;
  }
}

void Engine::Quit() {
  if (quit_) return;
  // Set before the hooks, so a Quit called from inside OnQuit returns at once.
  quit_ = true;
  // Works on a snapshot; live_ is tested just before each call because an earlier OnQuit may have
  // disabled a later component.
  for (Component* c : FindAllOfType<Component>())
    if (c->live_) c->OnQuit();
}

// ---------------------------------------------------------------- lifecycle

LiveList& Engine::LiveListOf(std::type_index type, bool (*matches)(const Component&)) {
  std::unique_ptr<LiveList>& slot = liveLists_[type];
  if (slot) return *slot;
  slot = std::make_unique<LiveList>();
  LiveList& list = *slot;
  list.matches_ = matches;
  liveListOrder_.push_back(&list);
  // The components live now join it in the order they became live; their types learn of it.
  std::vector<Component*> live;
  for (Component* c : FindAllOfType<Component>())
    if (c->live_ && matches(*c)) live.push_back(c);
  // The search returns hierarchy order, so the serials are needed to restore the order in which
  // the components became live.
  std::sort(live.begin(), live.end(), [](const Component* a, const Component* b) { return a->liveSerial_ < b->liveSerial_; });
  // A type with nothing live forgets its cached lists and matches again, this one included, when
  // its next component becomes live. Types with live components get the new list in the loop
  // below.
  for (auto& [t, record] : liveTypes_)
    if (record->liveCount == 0) record->listsKnown = false;
  for (Component* c : live) {
    LiveType& record = *c->liveType_;
    // Several components can share one record, so the list is added for the first of them only. It
    // goes at the end of record.lists just as the new slot goes at the end of liveSlots_, which
    // keeps the two in step: slots [4, 1] become [4, 1, 0] for the first component in the new
    // list.
    if (record.lists.empty() || record.lists.back() != &list) record.lists.push_back(&list);
    c->liveSlots_.push_back(static_cast<int>(list.items_.size()));
    list.items_.push_back(c);
  }
  list.changes_ = live.size();
  return list;
}

size_t Engine::FrameStepCount() const {
  return static_cast<size_t>(std::count_if(frameList_.begin(), frameList_.end(), [](Component* c) { return c; }));
}

LiveType& Engine::LiveTypeOf(const Component& c) {
  // typeid on a polymorphic reference gives the dynamic type, so a derived class has its own
  // record. The record is held by pointer, so the address kept in liveType_ survives growth of the
  // map.
  std::unique_ptr<LiveType>& slot = liveTypes_[typeid(c)];
  if (!slot) slot = std::make_unique<LiveType>();
  return *slot;
}

void Engine::AddToLiveList(Component& c) {
  if (!c.liveType_) c.liveType_ = &LiveTypeOf(c);
  LiveType& record = *c.liveType_;
  // Whether a list wants a component depends on its type alone, so c stands in for its whole type
  // and the matching is done once, not at each enable.
  if (!record.listsKnown) {
    record.lists.clear();
    for (LiveList* list : liveListOrder_)
      if (list->matches_(c)) record.lists.push_back(list);
    record.listsKnown = true;
  }
  c.liveSerial_ = ++liveSerial_;
  ++record.liveCount;
  c.liveCounted_ = true;
  // liveSlots_[i] is the component's index in record.lists[i]; removal and compaction rely on the
  // two running in parallel.
  c.liveSlots_.resize(record.lists.size());
  for (size_t i = 0; i < record.lists.size(); ++i) {
    LiveList& list = *record.lists[i];
    c.liveSlots_[i] = static_cast<int>(list.items_.size());
    list.items_.push_back(&c);
    ++list.changes_;
  }
}

void Engine::RemoveFromLiveList(Component& c) {
  // The count goes down even when no list held the component (it became live before any list of
  // its type was asked for): a count left standing would keep its type from ever learning of lists.
  if (!c.liveCounted_) return;
  c.liveCounted_ = false;
  LiveType& record = *c.liveType_;
  --record.liveCount;
  for (size_t i = 0; i < record.lists.size() && i < c.liveSlots_.size(); ++i) {
    LiveList& list = *record.lists[i];
    // Leaves a gap in place of erasing, so the indexes stored in other components stay right and a
    // loop over the list is not shifted under its feet.
    list.items_[c.liveSlots_[i]] = nullptr;
    list.holes_ = true;
    ++list.changes_;
  }
  c.liveSlots_.clear();
}

// SyncComponent calls this after the hook, so a notice finds OnEnabled or OnDisabled already done.
// The loop goes by index because a notice may add another one to the same list.
void Engine::NoticeLive(Component& c, bool live) {
  if (!c.liveType_) return;
  for (LiveList* list : c.liveType_->lists)
    for (size_t i = 0; i < list->notices_.size(); ++i) list->notices_[i](c, live);
}

void Engine::CompactLiveLists() {
  for (LiveList* list : liveListOrder_) {
    if (!list->holes_) continue;
    size_t out = 0;
    for (Component* c : list->items_)
      if (c) {
        const auto& lists = c->liveType_->lists;
        // Finds which of the component's slots belongs to this list, since a component in several
        // lists has a different index in each.
        const size_t at = static_cast<size_t>(std::find(lists.begin(), lists.end(), list) - lists.begin());
        c->liveSlots_[at] = static_cast<int>(out);
        list->items_[out++] = c;
      }
    list->items_.resize(out);
    list->holes_ = false;
  }
}

void Engine::AddToFrameList(Component& c) {
  // Reads liveType_, so AddToLiveList has to come first, as it does in SyncComponent. The slot
  // test prevents a second entry, which would run OnFrame twice in a frame.
  if (c.frameSlot_ >= 0 || c.liveType_->noFrameStep) return;
  c.frameSlot_ = static_cast<int>(frameList_.size());
  frameList_.push_back(&c);
}

void Engine::RemoveFromLists(Component& c) {
  RemoveFromLiveList(c);
  if (c.frameSlot_ >= 0) {
    frameList_[c.frameSlot_] = nullptr;
    c.frameSlot_ = -1;
    frameListHoles_ = true;
  }
  if (c.startSlot_ >= 0) {
    startList_[c.startSlot_] = nullptr;
    c.startSlot_ = -1;
  }
}

// Brings one component in line with its flags and does nothing when it already is, so calling it
// again is harmless. Its state fields change before the matching hook runs, so a nested call made
// from that hook sees the new state and does not repeat it.
void Engine::SyncComponent(Component& c) {
  Entity& e = *c.entity_;
  if (e.activeInHierarchy_ && !c.created_) {
    c.created_ = true;
    c.OnCreated();
  }
  // Worked out after OnCreated, which may itself change the flags: a component that disables
  // itself there is created but gets no OnEnabled.
  const bool want = c.enabled_ && e.activeInHierarchy_;
  if (want && !c.live_) {
    c.live_ = true;
    AddToLiveList(c);
    AddToFrameList(c);
    // A component disabled before its start stage lost its place in the start list, so it is
    // queued again here; one that has started is not.
    if (!c.started_ && c.startSlot_ < 0) {
      c.startSlot_ = static_cast<int>(startList_.size());
      startList_.push_back(&c);
    }
    c.ConnectBindings();
    c.OnEnabled();
    NoticeLive(c, true);
  } else if (!want && c.live_) {
    c.live_ = false;
    // Taken out of the lists before OnDisabled, so the hook no longer finds its own component
    // among the live ones.
    RemoveFromLists(c);
    c.OnDisabled();
    c.DisconnectBindings();
    NoticeLive(c, false);
  }
}

// Only records what changed and runs no hooks, so the tree cannot shift during the recursion.
// Components are collected just for entities whose flag flips: when a parent is switched off, a
// child already off by its own flag adds nothing to `touched`.
void Engine::SetHierarchyFlags(Entity& e, bool parentActive, bool inLoadedScene, std::vector<Component*>& touched) {
  const bool now = inLoadedScene && parentActive && e.activeSelf_ && !e.dying_;
  if (now != e.activeInHierarchy_) {
    e.activeInHierarchy_ = now;
    for (auto& c : e.components_) touched.push_back(c.get());
  }
  for (auto& child : e.children_) SetHierarchyFlags(*child, now, inLoadedScene, touched);
}

void Engine::ApplyHierarchyChange(const std::vector<Component*>& touched) {
  // Everything that became active is created before anything is enabled.
  for (Component* c : touched)
    if (c->entity_->activeInHierarchy_ && !c->created_) {
      c->created_ = true;
      c->OnCreated();
    }
  for (Component* c : touched) {
    // The entity's flag is read now, not when `touched` was filled, because an earlier hook may
    // have changed it. Sequences stop before OnDisabled; delayed calls are left pending, and are
    // cancelled on destruction.
    if (!c->entity_->activeInHierarchy_) scheduler_.StopOwnedBy(*c);
    SyncComponent(*c);
  }
}

void Engine::RefreshHierarchy(Entity& root) {
  // A root counts as having an active parent. An entity in a scene that is not loaded, or one made
  // during teardown, stays inactive whatever its own flag says.
  const bool parentActive = root.parent_ ? root.parent_->activeInHierarchy_ : true;
  const bool inLoaded = root.scene_ && root.scene_->loaded_ && !tearingDown_;
  std::vector<Component*> touched;
  SetHierarchyFlags(root, parentActive, inLoaded, touched);
  if (!touched.empty()) ApplyHierarchyChange(touched);
}

void Engine::OnComponentAttached(Component& c) {
  if (c.entity_->activeInHierarchy_) SyncComponent(c);
}
void Engine::OnActiveSelfChanged(Entity& e) { RefreshHierarchy(e); }
void Engine::OnComponentEnabledChanged(Component& c) {
  // A component not yet created on an inactive entity has nothing to bring in line; its flag is
  // read when the entity becomes active.
  if (c.created_ || c.entity_->activeInHierarchy_) SyncComponent(c);
}
void Engine::OnParentChanged(Entity& e, Scene*) { RefreshHierarchy(e); }

// ---------------------------------------------------------------- entities

Scene& Engine::SceneForNewEntities() {
  // With no active scene, an empty one outside the build list (index -1) is made. It sits in
  // loaded_ like the others, so the next in-place load removes it.
  if (!ActiveScene()) {
    loaded_.push_back(std::make_unique<Scene>("Untitled", -1));
    loaded_.back()->loaded_ = true;
    active_ = loaded_.back().get();
  }
  return *ActiveScene();
}

// Takes ownership and sets the links, but runs no hooks; the caller updates the active flags
// afterwards.
void Engine::AttachRoot(std::unique_ptr<Entity> root, Scene& scene) {
  Entity& e = *root;
  EntityAccess::SetParent(e, nullptr);
  SetSceneRecursive(e, &scene);
  scene.roots_.push_back(std::move(root));
}

Entity* Engine::CreateEntity(std::string name, Entity* parent) {
  auto owned = std::make_unique<Entity>(std::move(name));
  Entity* e = owned.get();
  if (parent) {
    EntityAccess::SetParent(*e, parent);
    SetSceneRecursive(*e, parent->scene_);
    parent->children_.push_back(std::move(owned));
  } else {
    AttachRoot(std::move(owned), SceneForNewEntities());
  }
  // Sets activeInHierarchy_, which decides whether a component attached later runs its hooks at
  // once or waits.
  RefreshHierarchy(*e);
  return e;
}

Entity* Engine::Instantiate(const Template& tmpl, Entity* parent, InstantiateOptions options) {
  // options.scene matters only without a parent; a child goes into its parent's scene.
  if (!parent && options.scene && !options.scene->loaded_) {
    Log::Error("cannot build a copy of template '" + tmpl.Name() + "' into scene '" + options.scene->Name() +
               "': it is not loaded");
    return nullptr;
  }
  std::string error;
  std::unique_ptr<Entity> copy = tmpl.BuildCopy(*types_, *assets_, error);
  if (!copy) {
    Log::Error(error);
    return nullptr;
  }
  Entity* e = copy.get();
  // Set directly, before the copy is attached, so the refresh below finds the root off and runs no
  // hooks.
  if (!options.active) e->activeSelf_ = false;
  if (parent) {
    EntityAccess::SetParent(*e, parent);
    SetSceneRecursive(*e, parent->scene_);
    parent->children_.push_back(std::move(copy));
  } else {
    AttachRoot(std::move(copy), options.scene ? *options.scene : SceneForNewEntities());
  }
  // For an active copy, OnCreated and OnEnabled run inside this call. A caller that must fill in
  // fields before them passes active = false and activates the root afterwards.
  RefreshHierarchy(*e);
  return e;
}

void Engine::KeepAcrossLoads(Entity* root) {
  // A child, or a root already kept, is left alone without a message.
  if (!root || root->parent_ || !root->scene_ || root->scene_ == persistent_.get()) return;
  if (root->dying_) {
    Log::Error("cannot keep '" + root->Path() + "' across loads: it is being destroyed");
    return;
  }
  auto& roots = root->scene_->roots_;
  auto it = std::find_if(roots.begin(), roots.end(), [&](auto& r) { return r.get() == root; });
  if (it == roots.end()) return;
  // Ownership is moved out before the erase, which would otherwise free the entity.
  std::unique_ptr<Entity> owned = std::move(*it);
  roots.erase(it);
  AttachRoot(std::move(owned), *persistent_);
  RefreshHierarchy(*root);
}

void Engine::Destroy(Entity* entity) {
  if (!entity || entity->destroyPending_) return;
  // Makes a repeated request do nothing. The queue holds a Ref, so an entry whose object is freed
  // earlier, say with its scene, reads empty when its turn comes.
  entity->destroyPending_ = true;
  destroyQueue_.emplace_back(entity);
}

void Engine::Destroy(Component* component) {
  if (!component || component->destroyPending_) return;
  component->destroyPending_ = true;
  destroyQueue_.emplace_back(component);
}

void Engine::CollectComponents(Entity& e, std::vector<Component*>& out) {
  for (auto& c : e.components_) out.push_back(c.get());
  for (auto& child : e.children_) CollectComponents(*child, out);
}

// Runs after the destroy hooks and before the memory is freed: Refs still resolve inside
// OnDestroyed and read empty from here on.
void Engine::MarkSubtreeDead(Entity& e) {
  for (auto& child : e.children_) MarkSubtreeDead(*child);
  for (auto& c : e.components_) c->MarkDead();
  e.MarkDead();
}

// Runs the hooks of subtrees that are going away. Every entity of them is marked dying before the
// first hook runs, so no hook can move one out (or back into a live scene) or activate it again;
// each subtree is walked from a snapshot of its components. Per subtree, everything is disabled
// (and its sequences and delayed calls stopped) first, then every created component gets OnDestroyed.
void Engine::DestroyHooks(const std::vector<Entity*>& roots) {
  for (Entity* root : roots) MarkSubtreeDying(*root);
  for (Entity* root : roots) {
    std::vector<Component*> touched;
    // `touched` is not used afterwards, because the loops below handle the whole subtree,
    // including components that were already inactive.
    SetHierarchyFlags(*root, false, false, touched);
    std::vector<Component*> all;
    CollectComponents(*root, all);
    for (Component* c : all) {
      scheduler_.StopOwnedBy(*c);
      scheduler_.CancelCallsOwnedBy(*c);
      // The flags are off by now, so this can disable a component but cannot create or enable one.
      SyncComponent(*c);
    }
    for (Component* c : all)
      if (c->created_) c->OnDestroyed();
    for (Component* c : all) {
      scheduler_.StopOwnedBy(*c);  // a destroy hook may have started one
      scheduler_.CancelCallsOwnedBy(*c);
    }
  }
}

void Engine::MarkSubtreeDying(Entity& e) {
  e.dying_ = true;
  for (auto& child : e.children_) MarkSubtreeDying(*child);
}

void Engine::DestroyNow(Entity& e) {
  DestroyHooks({&e});
  MarkSubtreeDead(e);
  // The owning list is looked up after the hooks have run, and the erase ends the life of `e`, so
  // nothing may use it afterwards.
  auto& owner = e.parent_ ? e.parent_->children_ : e.scene_->roots_;
  auto it = std::find_if(owner.begin(), owner.end(), [&](auto& p) { return p.get() == &e; });
  if (it != owner.end()) owner.erase(it);  // frees the subtree
}

void Engine::DestroyComponentNow(Component& c) {
  scheduler_.StopOwnedBy(c);
  scheduler_.CancelCallsOwnedBy(c);
  // Done by hand because SyncComponent would find the component still wanted: its own flag and its
  // entity can both be on while it alone is destroyed.
  if (c.live_) {
    c.live_ = false;
    RemoveFromLists(c);
    c.OnDisabled();
    c.DisconnectBindings();
    NoticeLive(c, false);
  }
  if (c.created_) c.OnDestroyed();
  // Repeated because OnDisabled or OnDestroyed may have started a sequence or a delayed call.
  scheduler_.StopOwnedBy(c);
  scheduler_.CancelCallsOwnedBy(c);
  c.MarkDead();
  auto& comps = c.entity_->components_;
  auto it = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == &c; });
  if (it != comps.end()) comps.erase(it);
}

void Engine::FlushDestroys() {
  // Hooks can queue more destroys, and these are handled in the same flush. The entry is copied
  // out because a growing queue may move its storage.
  for (size_t i = 0; i < destroyQueue_.size(); ++i) {
    Ref<Object> target = destroyQueue_[i];
    Object* o = target.Get();
    // When a parent and its child are both queued, parent first, the child is freed with it and
    // its own entry is skipped here.
    if (!o) continue;
    if (auto* e = dynamic_cast<Entity*>(o)) DestroyNow(*e);
    else if (auto* c = dynamic_cast<Component*>(o)) DestroyComponentNow(*c);
  }
  destroyQueue_.clear();
}

void Engine::ReleaseScenes() {
  tearingDown_ = true;
  std::vector<Scene*> scenes;
  for (auto& s : loaded_) scenes.push_back(s.get());
  scenes.push_back(persistent_.get());
  std::vector<Entity*> roots;
  for (Scene* s : scenes)
    for (auto& root : s->roots_) roots.push_back(root.get());
  // One call for the roots of all scenes, so they are marked dying together before the first hook
  // runs in any of them.
  DestroyHooks(roots);
  for (Scene* s : scenes) {
    // Walks the scenes' roots afresh, so roots added by the hooks are marked as well.
    for (auto& root : s->roots_) MarkSubtreeDead(*root);
    s->MarkDead();
  }
  // These lists hold raw pointers to components, so they are emptied before the scenes free them.
  frameList_.clear();
  startList_.clear();
  liveLists_.clear();
  liveListOrder_.clear();
  liveTypes_.clear();
  loaded_.clear();
  persistent_->roots_.clear();
  active_ = nullptr;
}

// ---------------------------------------------------------------- scenes

Scene* Engine::LoadedSceneAt(int position) const {
  if (position < 0 || position >= LoadedSceneCount()) return nullptr;
  return loaded_[position].get();
}
Scene* Engine::LoadedSceneByName(std::string_view name) const {
  for (auto& s : loaded_)
    if (s->name_ == name) return s.get();
  return nullptr;
}
Scene* Engine::LoadedSceneByBuildIndex(int buildIndex) const {
  for (auto& s : loaded_)
    if (s->buildIndex_ == buildIndex) return s.get();
  return nullptr;
}
Scene* Engine::ActiveScene() const { return active_; }

bool Engine::SetActiveScene(Scene* scene) {
  // A scene not in loaded_, such as the persistent one or null, gives false and leaves the active
  // scene unchanged.
  for (auto& s : loaded_)
    if (s.get() == scene) {
      active_ = scene;
      return true;
    }
  return false;
}

void Engine::StartRead(PendingSceneOp& op) {
  const std::filesystem::path file = dataDir_ / buildList_[op.buildIndex].path;
  // The lambda captures copies of the paths and the reader, so the worker touches no engine state.
  // A problem travels back in the ParsedFile and is logged by CompleteLoad on the main thread.
  op.parsed = RunInBackground([folder = dataDir_, file, read = sceneFileReader_] {
    // A link inside the data folder may not lead a scene read outside it.
    if (std::string problem = OutsideFolderProblem(folder, file); !problem.empty())
      return ParsedFile{{}, file.generic_string() + ": " + problem};
    return read(file, file.generic_string());
  });
}

namespace {
AsyncOp FailedOp() {
  auto state = std::make_shared<AsyncOpState>();
  // Already done as well as failed, so code waiting for the operation to finish does not wait
  // forever.
  state->done = true;
  state->failed = true;
  return AsyncOp(state);
}
}  // namespace

AsyncOp Engine::LoadSceneInPlace(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
    Log::Error("scene load: build index " + std::to_string(buildIndex) + " is not on the build list (" +
               std::to_string(buildList_.size()) + " scenes)");
    return FailedOp();
  }
  auto state = std::make_shared<AsyncOpState>();
  PendingSceneOp op{PendingSceneOp::Kind::LoadInPlace, buildIndex, state, {}};
  StartRead(op);
  sceneOps_.push_back(std::move(op));
  return AsyncOp(state);
}

AsyncOp Engine::LoadSceneAdditive(std::string_view name) {
  const int index = BuildIndexOf(name);
  if (index < 0) {
    Log::Error("scene load: '" + std::string(name) + "' is not on the build list");
    return FailedOp();
  }
  auto state = std::make_shared<AsyncOpState>();
  PendingSceneOp op{PendingSceneOp::Kind::LoadAdditive, index, state, {}};
  StartRead(op);
  sceneOps_.push_back(std::move(op));
  return AsyncOp(state);
}

AsyncOp Engine::UnloadScene(int buildIndex) {
  // Checked now for an early error and again in CompleteUnload, since an operation ahead in the
  // queue may remove the scene first.
  if (!LoadedSceneByBuildIndex(buildIndex)) {
    Log::Error("scene unload: no loaded scene has build index " + std::to_string(buildIndex));
    return FailedOp();
  }
  auto state = std::make_shared<AsyncOpState>();
  sceneOps_.push_back(PendingSceneOp{PendingSceneOp::Kind::Unload, buildIndex, state, {}});
  return AsyncOp(state);
}

void Engine::CompleteSceneOps() {
  if (sceneOps_.empty()) return;
  std::vector<PendingSceneOp> ops;
  ops.swap(sceneOps_);  // operations asked for while these complete wait for the next frame
  size_t completed = 0;
  for (auto& op : ops) {
    // An unload has no future and passes this test. In Wait mode the test is skipped and
    // CompleteLoad blocks on the read.
    if (sceneReads_ == SceneReadMode::Poll && op.parsed.valid() &&
        op.parsed.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      break;  // this one and the ones after it wait for a later frame, in order
    // If the limit for this frame is 3 and 3 operations have completed since the start, the rest
    // stay queued.
    if (sceneOpLimit_ && sceneOpsCompleted_ >= sceneOpLimit_(frame_)) break;
    ++completed;
    // Failed operations count too, as the number goes up before the outcome is known.
    ++sceneOpsCompleted_;
    switch (op.kind) {
      case PendingSceneOp::Kind::LoadInPlace: CompleteLoad(op, true); break;
      case PendingSceneOp::Kind::LoadAdditive: CompleteLoad(op, false); break;
      case PendingSceneOp::Kind::Unload: CompleteUnload(op); break;
    }
  }
  // Leftovers go back ahead of newer requests. If A completes, B is unread and C follows, and A's
  // hooks asked for D, the queue becomes B, C, D.
  sceneOps_.insert(sceneOps_.begin(), std::make_move_iterator(ops.begin() + static_cast<std::ptrdiff_t>(completed)),
                   std::make_move_iterator(ops.end()));
}

void Engine::CompleteLoad(PendingSceneOp& op, bool inPlace) {
  ParsedFile parsed = op.parsed.get();
  const BuildEntry& entry = buildList_[op.buildIndex];
  auto fail = [&](const std::string& message) {
    Log::Error(message);
    op.state->failed = true;
    op.state->done = true;
  };
  // Both failure exits come before the unloading, so a bad file leaves the current scenes in
  // place.
  if (!parsed.error.empty()) return fail(parsed.error);
  BuildResult built = BuildScene(parsed.doc, (dataDir_ / entry.path).generic_string(), *types_, *assets_);
  if (!built.error.empty()) return fail(built.error);

  if (inPlace)
    while (!loaded_.empty()) UnloadNow(*loaded_.front());
  loaded_.push_back(std::make_unique<Scene>(entry.name, op.buildIndex));
  Scene& scene = *loaded_.back();
  scene.loaded_ = true;
  for (auto& root : built.roots) AttachRoot(std::move(root), scene);
  // Set before the hooks run, so entities they create without a parent land in the new scene on an
  // in-place load.
  if (inPlace || !active_) active_ = &scene;
  if (sceneObserver_) sceneObserver_(scene, true);

  std::vector<Component*> touched;
  // The roots are gathered into one list first, so components across the whole scene are created
  // before any is enabled.
  for (auto& root : scene.roots_) SetHierarchyFlags(*root, true, true, touched);
  // Filled in before the hooks, while `done` is set after them: the scene is available early, but
  // completion means the hooks have run.
  op.state->scene = &scene;
  ApplyHierarchyChange(touched);
  op.state->done = true;
}

void Engine::CompleteUnload(PendingSceneOp& op) {
  if (Scene* scene = LoadedSceneByBuildIndex(op.buildIndex)) UnloadNow(*scene);
  else op.state->failed = true;
  op.state->done = true;
}

void Engine::UnloadNow(Scene& scene) {
  auto it = std::find_if(loaded_.begin(), loaded_.end(), [&](auto& s) { return s.get() == &scene; });
  if (it == loaded_.end()) return;
  // Held here until the function returns, so the scene outlives its hooks and the observer while
  // lookups and searches no longer find it.
  std::unique_ptr<Scene> owned = std::move(*it);
  loaded_.erase(it);
  scene.loaded_ = false;
  // The active role passes to the scene loaded longest ago among those left, or to none.
  if (active_ == &scene) active_ = loaded_.empty() ? nullptr : loaded_.front().get();
  std::vector<Entity*> roots;
  for (auto& root : scene.roots_) roots.push_back(root.get());
  DestroyHooks(roots);
  for (auto& root : scene.roots_) MarkSubtreeDead(*root);
  if (sceneObserver_) sceneObserver_(scene, false);
  scene.MarkDead();
}

}  // namespace eng
