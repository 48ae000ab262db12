// The engine: scenes of entities, the frame loop, lifecycle, lookups, deferred destruction and the
// services (types, assets, preferences, random, pointer, compliance). One engine is current at a
// time; tests make a fresh one each.
//
// Lifecycle of a component, in this order:
//   OnCreated   once, when its entity is first active in the hierarchy (even if the component is
//               disabled). When a scene or subtree becomes active, every component in it is
//               created first (depth-first, components in order), then every one is enabled.
//   OnEnabled   each time it becomes enabled while its entity is active in the hierarchy. The
//               listeners of BindWhileEnabled are connected just before it.
//   OnStarted   once, in the start stage of the first frame after it was first enabled, before
//               its first OnFrame.
//   OnFrame     every frame while enabled and active.
//   OnDisabled  each time it stops being enabled-and-active (own flag, entity deactivated, or
//               destruction); the listeners of BindWhileEnabled are disconnected just after it.
//               Deactivating an entity also stops the timed sequences its components own.
//   OnDestroyed once, when it is destroyed (only if it was created).
//   OnQuit      once, on Engine::Quit, for every live component.
//
// Frame loop (Engine::Step), in this order:
//   1. time advances by the caller's frame time; the frame count goes up
//   2. input: pointer events queued since the last frame are latched; then every module's
//      InputStage (the canvas gives controls their presses)
//   3. start: OnStarted of components enabled since the last start stage
//   4. every module's PhysicsStage (physics steps and contact callbacks)
//   5. per-frame: OnFrame of live components, in the order they were enabled (a type without its
//      own OnFrame costs nothing here: its components leave the frame list at their first call)
//   6. timed sequences and delayed calls
//   7. every module's AnimationStage (tweens, animators, effects)
//   8. scene loads and unloads requested so far complete, in the order they were asked for (in
//      the poll mode, up to the first load whose file is still being read)
//   9. end-of-frame destroys; afterwards every Ref to a destroyed object reads empty; the live
//      lists of the component types drop the entries of components that stopped being live
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Entity.h"
#include "platform/core/LiveList.h"
#include "platform/core/Module.h"
#include "platform/core/Scene.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Sequence.h"
#include "platform/input/Pointer.h"
#include "platform/math/Vec.h"

namespace eng {

// The data and service types the engine holds; their headers are included where they are used.
class AssetStore;
class ComplianceService;
class Haptics;
class PreferenceStore;
class Random;
class Template;
class TypeRegistry;
struct ParsedFile;

struct BuildEntry {
  std::string name;  // the scene's name, e.g. "Level1"
  std::string path;  // its file, relative to the data folder, e.g. "scenes/Level1.json"
};

// Where a copy of a template goes and whether it starts active.
struct InstantiateOptions {
  // The scene whose root the copy becomes when it has no parent (nullptr: the active scene).
  Scene* scene = nullptr;
  // false: the copy's root starts inactive (its own flag off), so no hook of it runs yet.
  bool active = true;
};

// How the scene stage treats a scene file that its worker thread is still reading.
enum class SceneReadMode {
  // The stage waits for the read, so a load completes in the first scene stage after it was asked
  // for: repeatable frame by frame (tests and fixed-step headless runs).
  Wait,
  // The stage only looks: an unfinished read (and every scene operation asked for after it) is
  // left for a later frame, so the main thread never blocks on a file (the window mode).
  Poll,
};

struct EngineConfig {
  std::filesystem::path dataDir = "data";
  std::filesystem::path saveDir;  // empty: nothing is saved (preferences and the like live in memory only)
  uint64_t seed = 1;
  // Adds the engine's modules (Engine::AddModule), in stage order; empty: a bare engine with no
  // module (no canvas, physics, navigation, drawing or audio). The full set: InstallEngineModules
  // (platform/EngineModules.h).
  std::function<void(Engine&)> installModules;
  // Registers the game's types; the modules' own (canvas and so on) are registered first.
  std::function<void(TypeRegistry&)> registerTypes;
  Vec2 screenSize{1080, 1920};
  SceneReadMode sceneReads = SceneReadMode::Wait;
  // Reads a scene file on the worker thread (file, label for messages); empty: ReadJsonFile.
  std::function<ParsedFile(const std::filesystem::path&, const std::string&)> sceneFileReader;
  // When set, the scene stage of frame N completes scene operations only while fewer than
  // sceneOpLimit(N) have completed since the start (replays repeat the frames a recorded session
  // completed its loads in; see SceneOpsCompleted).
  std::function<uint64_t(uint64_t frame)> sceneOpLimit;
};

// Runs for every engine that is made, before anything else: the game hooks its class-level state
// (singleton caches, global events) here so that every engine starts from a clean slate.
void AddClassStateReset(std::function<void()> reset);

class Engine {
 public:
  explicit Engine(EngineConfig config);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static Engine* CurrentOrNull();

  // ---- frame loop
  void Step(float dt);
  double Time() const { return time_; }
  float DeltaTime() const { return deltaTime_; }
  uint64_t FrameCount() const { return frame_; }
  int TargetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  // Runs OnQuit of every live component (once).
  void Quit();
  bool HasQuit() const { return quit_; }

  // ---- entities
  // A new root entity of the active scene, or a child of `parent`.
  Entity* CreateEntity(std::string name, Entity* parent = nullptr);
  // Destruction is deferred to the end of the frame.
  void Destroy(Entity* entity);
  void Destroy(Component* component);
  // Builds a copy of a template (from its prototype; see Template) under `parent`, or as a root of
  // options.scene (by default the active scene); with options.active false its root starts
  // inactive. nullptr with an error line when the copy cannot be built or options.scene is no
  // longer loaded.
  Entity* Instantiate(const Template& tmpl, Entity* parent = nullptr, InstantiateOptions options = {});
  // Moves a root entity to the scene that survives every load.
  void KeepAcrossLoads(Entity* root);

  // The first / all components of type T on active entities: loaded scenes in load order, then
  // the kept-across-loads scene; entities depth-first; components in the order they were added.
  template <class T>
  T* FindFirstOfType() const {
    T* found = nullptr;
    ForEachSearchedScene([&](const Scene& s) {
      for (auto& root : s.Roots())
        if (!found) found = root->FindInDescendants<T>(false);
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> FindAllOfType() const {
    std::vector<T*> out;
    ForEachSearchedScene([&](const Scene& s) {
      for (auto& root : s.Roots()) {
        auto part = root->FindAllInDescendants<T>(false);
        out.insert(out.end(), part.begin(), part.end());
      }
      return true;
    });
    return out;
  }

  // The live components of type T or of a type derived from it (see LiveList.h); cheap enough for
  // every frame. The list is made the first time it is asked for (from the components live then,
  // in the order they became live), and stays.
  template <class T>
  LiveView<T> Live() {
    return LiveView<T>(LiveListOf<T>());
  }
  template <class T>
  LiveList& LiveListOf() {
    static_assert(std::is_base_of_v<Component, T>);
    return LiveListOf(typeid(T), [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
  }
  LiveList& LiveListOf(std::type_index type, bool (*matches)(const Component&));
  // Components in the per-frame list right now (those whose type has a per-frame step, once known).
  size_t FrameStepCount() const;

  // ---- scenes
  const std::vector<BuildEntry>& BuildList() const { return buildList_; }
  int BuildIndexOf(std::string_view name) const;  // -1 when the name is not on the build list
  // Puts a scene at the end of the build list unless it is there already (a game's level list adds
  // its levels this way, so that a new level is named in one place). False for a name that is not
  // plain (see IsPlainName).
  bool AddToBuildList(const std::string& name, const std::string& path);
  int LoadedSceneCount() const { return static_cast<int>(loaded_.size()); }
  Scene* LoadedSceneAt(int position) const;
  Scene* LoadedSceneByName(std::string_view name) const;
  Scene* LoadedSceneByBuildIndex(int buildIndex) const;
  Scene* ActiveScene() const;
  bool SetActiveScene(Scene* scene);
  Scene& PersistentScene() { return *persistent_; }

  // Replaces every loaded scene with the one at `buildIndex`, in the scene stage of this frame.
  AsyncOp LoadSceneInPlace(int buildIndex);
  // Adds the named scene. Its file is read and parsed on a background thread while the frame goes
  // on; its entities are made on the main thread in the next scene stage (this frame's, or the next
  // frame's when asked for between frames or during the scene stage; with SceneReadMode::Poll, the
  // first scene stage that finds the read finished). A name that is not on the
  // build list, or a file that cannot be read or built, fails the operation with one error line.
  AsyncOp LoadSceneAdditive(std::string_view name);
  AsyncOp UnloadScene(int buildIndex);
  // Scene operations (loads and unloads) completed since the engine started.
  uint64_t SceneOpsCompleted() const { return sceneOpsCompleted_; }

  // Told of every scene that finished loading (true) or unloading (false).
  void SetSceneObserver(std::function<void(const Scene&, bool loaded)> observer) { sceneObserver_ = std::move(observer); }

  // ---- modules (see Module.h): installed once, in stage order, when the engine is made
  // (EngineConfig::installModules)
  void AddModule(std::unique_ptr<EngineModule> module);
  template <class T>
  T* FindModule() const {
    for (auto& m : modules_)
      if (auto* t = dynamic_cast<T*>(m.get())) return t;
    return nullptr;
  }
  // The module of type T; throws std::logic_error when the engine has none.
  template <class T>
  T& GetModule() const {
    if (T* t = FindModule<T>()) return *t;
    throw std::logic_error("the engine has no such module");
  }

  // ---- services
  TypeRegistry& Types() { return *types_; }
  AssetStore& Assets() { return *assets_; }
  PreferenceStore& Prefs() { return *prefs_; }
  Random& Rng() { return *rng_; }
  PointerInput& Pointer() { return pointer_; }
  const PointerInput& Pointer() const { return pointer_; }
  ComplianceService& Compliance() { return *compliance_; }
  void SetCompliance(std::unique_ptr<ComplianceService> service);
  // The device's vibration (NoHaptics until the front-end sets one; null keeps NoHaptics).
  Haptics& Vibration() { return *haptics_; }
  void SetHaptics(std::unique_ptr<Haptics> haptics);
  Scheduler& Sequences() { return scheduler_; }
  // The screen in pixels (the window's drawing area, or the headless runner's picture size).
  Vec2 ScreenSize() const { return screenSize_; }
  void SetScreenSize(Vec2 size) { screenSize_ = size; }
  const std::filesystem::path& DataDir() const { return dataDir_; }
  // Where the player's saves go; empty when nothing is saved.
  const std::filesystem::path& SaveDir() const { return saveDir_; }

  // ---- used by Entity and Component
  void OnComponentAttached(Component& c);
  void OnActiveSelfChanged(Entity& e);
  void OnComponentEnabledChanged(Component& c);
  void OnParentChanged(Entity& e, Scene* oldScene);

 private:
  struct PendingSceneOp;  // a scene operation and, for a load, the read of its file (Engine.cpp)

  // Visits the loaded scenes in load order, then the kept-across-loads scene, while visit returns true.
  template <class F>
  void ForEachSearchedScene(F&& visit) const {
    for (auto& s : loaded_)
      if (!visit(static_cast<const Scene&>(*s))) return;
    visit(static_cast<const Scene&>(*persistent_));
  }
  void ReadBuildList();
  void StartRead(PendingSceneOp& op);  // starts reading the scene file of op's build index
  void CompleteSceneOps();
  void CompleteLoad(PendingSceneOp& op, bool inPlace);
  void CompleteUnload(PendingSceneOp& op);
  void UnloadNow(Scene& scene);
  void FlushDestroys();
  void DestroyNow(Entity& e);
  void DestroyComponentNow(Component& c);

  // Lifecycle bookkeeping.
  void RefreshHierarchy(Entity& root);
  void SetHierarchyFlags(Entity& e, bool parentActive, bool inLoadedScene, std::vector<Component*>& touched);
  void ApplyHierarchyChange(const std::vector<Component*>& touched);
  void AttachRoot(std::unique_ptr<Entity> root, Scene& scene);
  Scene& SceneForNewEntities();
  void DestroyHooks(const std::vector<Entity*>& roots);
  void MarkSubtreeDying(Entity& e);
  void SyncComponent(Component& c);
  void AddToFrameList(Component& c);
  void RemoveFromLists(Component& c);
  LiveType& LiveTypeOf(const Component& c);
  void AddToLiveList(Component& c);
  void RemoveFromLiveList(Component& c);
  void NoticeLive(Component& c, bool live);
  void CompactLiveLists();
  void RunStartStage();
  void RunFrameStage();
  void CollectComponents(Entity& e, std::vector<Component*>& out);
  void MarkSubtreeDead(Entity& e);
  void ReleaseScenes();

  std::filesystem::path dataDir_;
  std::filesystem::path saveDir_;
  Vec2 screenSize_;
  SceneReadMode sceneReads_;
  std::function<uint64_t(uint64_t)> sceneOpLimit_;
  uint64_t sceneOpsCompleted_ = 0;
  std::function<ParsedFile(const std::filesystem::path&, const std::string&)> sceneFileReader_;
  std::unique_ptr<TypeRegistry> types_;
  std::unique_ptr<AssetStore> assets_;
  std::unique_ptr<PreferenceStore> prefs_;
  std::unique_ptr<Random> rng_;
  PointerInput pointer_;
  std::unique_ptr<ComplianceService> compliance_;
  std::unique_ptr<Haptics> haptics_;
  std::vector<std::unique_ptr<EngineModule>> modules_;
  Scheduler scheduler_;

  std::vector<BuildEntry> buildList_;
  std::vector<std::unique_ptr<Scene>> loaded_;
  std::unique_ptr<Scene> persistent_;
  Scene* active_ = nullptr;
  std::vector<PendingSceneOp> sceneOps_;
  std::function<void(const Scene&, bool)> sceneObserver_;

  std::unordered_map<std::type_index, std::unique_ptr<LiveList>> liveLists_;
  std::vector<LiveList*> liveListOrder_;  // every list, in the order they were made
  std::unordered_map<std::type_index, std::unique_ptr<LiveType>> liveTypes_;
  uint64_t liveSerial_ = 0;  // stamps components in the order they become live
  std::vector<Component*> frameList_;
  bool frameListHoles_ = false;
  std::vector<Component*> startList_;
  std::vector<Ref<Object>> destroyQueue_;

  double time_ = 0;
  float deltaTime_ = 0;
  uint64_t frame_ = 0;
  int targetFrameRate_ = -1;
  bool quit_ = false;
  bool tearingDown_ = false;
  Engine* previous_ = nullptr;
};

}  // namespace eng
