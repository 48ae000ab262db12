// The navigation module: per-scene meshes built on a worker thread from the scene's surfaces, one
// crowd per mesh, agents joining and leaving it with generation-checked handles, the per-frame
// crowd step that writes the agents' entities.
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/core/Background.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/nav/LibraryOwned.h"
#include "platform/data/TypeRegistry.h"
#include "platform/nav/NavMeshBuild.h"
#include "platform/nav/Navigation.h"
#include "platform/services/Log.h"

namespace eng {

namespace {

constexpr int kMaxAgentsPerMesh = 512;
constexpr float kMaxAgentRadius = 2.0f;
constexpr float kMinAgentRadius = 0.05f;
// How far a point may lie from the mesh and still be taken to its nearest point (half extents).
constexpr float kNearestHalfExtents[3] = {4.0f, 8.0f, 4.0f};
// An agent is "there" within this distance even with a stopping distance of 0.
constexpr float kArriveTolerance = 0.05f;
// An entity found this far from where its agent put it was moved by game code.
constexpr float kMovedTolerance = 1e-3f;
// A destination this close to the current one is the same destination (no new path).
constexpr float kSameDestination = 1e-3f;
// Below this share of its top speed an agent does not turn, so the small corrections of its last
// steps before arriving do not swing it round.
constexpr float kTurnMinShare = 0.25f;
constexpr int kQueryNodes = 2048;

Vec3 FromDt(const float* v) { return {v[0], v[1], v[2]}; }
void ToDt(Vec3 v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float Sane(float value, float lo, float hi) { return std::isfinite(value) ? std::clamp(value, lo, hi) : lo; }

dtCrowdAgentParams ParamsOf(const NavAgent& a) {
  dtCrowdAgentParams p{};
  p.radius = Sane(a.radius, kMinAgentRadius, kMaxAgentRadius);
  p.height = Sane(a.height, 0.1f, 100.0f);
  p.maxSpeed = Sane(a.speed, 0.0f, 1000.0f);
  p.maxAcceleration = Sane(a.acceleration, 0.0f, 10000.0f);
  p.collisionQueryRange = p.radius * 12.0f;
  p.pathOptimizationRange = p.radius * 30.0f;
  p.separationWeight = 2.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  if (a.avoidOthers) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  return p;
}

bool SameParams(const dtCrowdAgentParams& a, const dtCrowdAgentParams& b) {
  return a.radius == b.radius && a.height == b.height && a.maxSpeed == b.maxSpeed &&
         a.maxAcceleration == b.maxAcceleration && a.updateFlags == b.updateFlags;
}

void ZeroMotion(dtCrowdAgent& ag) {
  dtVset(ag.vel, 0, 0, 0);
  dtVset(ag.dvel, 0, 0, 0);
  dtVset(ag.nvel, 0, 0, 0);
  ag.desiredSpeed = 0;
}

}  // namespace

// One scene's navigation mesh and the crowd walking on it.
struct NavMesh {
  uint32_t id = 0;  // never reused, so handles into a mesh that is gone read as gone
  std::vector<unsigned char> tile;  // the mesh's storage; outlives `nav`
  nav::LibraryOwned<dtNavMesh, dtFreeNavMesh> nav;
  nav::LibraryOwned<dtNavMeshQuery, dtFreeNavMeshQuery> query;
  nav::LibraryOwned<dtCrowd, dtFreeCrowd> crowd;
  int polygons = 0;
  std::vector<uint32_t> generations;  // per crowd slot, raised each time an agent leaves it
  std::vector<NavAgent*> members;     // the agents in the crowd, dense
};

// What the module knows of one scene: its enabled surfaces, the build in flight and the mesh.
struct SceneNav {
  const Scene* scene = nullptr;
  Ref<Scene> ref;
  std::vector<NavSurface*> surfaces;
  bool dirty = false;  // the surfaces changed since the last build started
  std::future<nav::NavTile> build;
  uint64_t readyFrame = 0;  // the frame whose physics stage installs the build
  std::string surfaceList;  // the surfaces' paths, for messages
  std::unique_ptr<NavMesh> mesh;
};

struct NavModule::Impl {
  // Removes list[slot] by moving the last element into its place (and telling it its new slot).
  template <class T>
  static void SwapRemove(std::vector<T*>& list, int slot) {
    list[slot] = list.back();
    list[slot]->slot_ = slot;
    list.pop_back();
  }

  std::vector<std::unique_ptr<SceneNav>> scenes;
  std::vector<NavAgent*> waiting;  // enabled agents not in a crowd
  uint32_t nextMeshId = 1;

  SceneNav* Find(const Scene* scene) const {
    for (auto& s : scenes)
      if (s->scene == scene && s->ref.Get() == scene) return s.get();
    return nullptr;
  }
  NavMesh* MeshOf(NavAgentHandle h) const {
    if (h.mesh == 0) return nullptr;
    for (auto& s : scenes)
      if (s->mesh && s->mesh->id == h.mesh) {
        NavMesh& m = *s->mesh;
        if (h.index < 0 || h.index >= static_cast<int>(m.generations.size()) || m.generations[h.index] != h.generation)
          return nullptr;
        return &m;
      }
    return nullptr;
  }
  dtCrowdAgent* AgentOf(NavAgentHandle h) const {
    NavMesh* m = MeshOf(h);
    return m ? m->crowd->getEditableAgent(h.index) : nullptr;
  }

  // ---- surfaces and builds

  void AddSurface(NavSurface& s) {
    Scene* scene = s.GetEntity().GetScene();
    if (!scene) return;
    SceneNav* sn = Find(scene);
    if (!sn) {
      scenes.push_back(std::make_unique<SceneNav>());
      sn = scenes.back().get();
      sn->scene = scene;
      sn->ref = scene;
    }
    s.scene_ = scene;
    s.slot_ = static_cast<int>(sn->surfaces.size());
    sn->surfaces.push_back(&s);
    sn->dirty = true;
  }

  void RemoveSurface(NavSurface& s) {
    SceneNav* sn = s.slot_ >= 0 ? Find(s.scene_) : nullptr;
    if (sn) {
      SwapRemove(sn->surfaces, s.slot_);
      // A scene that is being unloaded takes its mesh with it now; otherwise the mesh is rebuilt.
      if (!sn->scene->IsLoaded()) DropScene(*sn);
      else sn->dirty = true;
    }
    s.slot_ = -1;
    s.scene_ = nullptr;
  }

  // The world-space box of each valid surface; a surface that cannot be a box gets one error line.
  nav::NavGeometry Gather(SceneNav& sn) {
    nav::NavGeometry geometry;
    sn.surfaceList.clear();
    for (NavSurface* s : sn.surfaces) {
      const Entity& e = s->GetEntity();
      const Vec3 size = s->size;
      if (!Finite(size) || !Finite(s->center) || size.x <= 0 || size.z <= 0 || size.y < 0) {
        Log::Error("scene '" + sn.scene->Name() + "': " + e.Path() +
                   ": NavSurface size must be finite with x and z above 0 and y at least 0");
        continue;
      }
      Vec3 corners[8];
      bool finite = true;
      for (int i = 0; i < 8; ++i) {
        const Vec3 local = s->center + Vec3{(i & 1 ? 0.5f : -0.5f) * size.x, (i & 2 ? 0.5f : -0.5f) * size.y,
                                            (i & 4 ? 0.5f : -0.5f) * size.z};
        corners[i] = e.GetTransform().TransformPoint(local);
        finite = finite && Finite(corners[i]);
      }
      if (!finite) {
        Log::Error("scene '" + sn.scene->Name() + "': " + e.Path() + ": NavSurface placement is not finite");
        continue;
      }
      nav::AppendBox(geometry, corners);
      sn.surfaceList += (sn.surfaceList.empty() ? "" : ", ") + e.Path();
    }
    return geometry;
  }

  void StartBuilds(uint64_t frame) {
    for (size_t i = 0; i < scenes.size();) {
      SceneNav& sn = *scenes[i];
      if (!sn.ref || !sn.scene->IsLoaded()) {
        DropScene(sn);  // unloaded while it had no enabled surface to tell us
        continue;
      }
      if (sn.dirty && !sn.build.valid()) {
        sn.dirty = false;
        auto geometry = std::make_shared<const nav::NavGeometry>(Gather(sn));
        if (geometry->triangles.empty()) {
          DropMesh(sn);
        } else {
          sn.build = StartBuild(geometry);
          sn.readyFrame = frame + 1;
        }
      }
      if (sn.surfaces.empty() && !sn.mesh && !sn.build.valid()) {
        DropScene(sn);
        continue;
      }
      ++i;
    }
  }

  // On a worker thread; on this one when there are none or none can be started.
  static std::future<nav::NavTile> StartBuild(std::shared_ptr<const nav::NavGeometry> geometry) {
    return RunInBackground([geometry] { return nav::BuildNavTile(*geometry); });
  }

  void InstallBuilds(uint64_t frame) {
    for (auto& s : scenes) {
      SceneNav& sn = *s;
      if (!sn.build.valid() || frame < sn.readyFrame) continue;
      nav::NavTile tile = sn.build.get();
      DropMesh(sn);
      std::string error = tile.error;
      std::unique_ptr<NavMesh> mesh;
      if (error.empty()) {
        mesh = MakeMesh(std::move(tile));
        if (!mesh) error = "the mesh could not be set up";
      }
      if (!error.empty()) {
        Log::Error("scene '" + sn.scene->Name() + "': no navigation mesh from " + sn.surfaceList + ": " + error);
        continue;
      }
      sn.mesh = std::move(mesh);
    }
  }

  std::unique_ptr<NavMesh> MakeMesh(nav::NavTile tile) {
    auto m = std::make_unique<NavMesh>();
    m->tile = std::move(tile.data);
    m->polygons = tile.polygons;
    m->nav.reset(dtAllocNavMesh());
    m->query.reset(dtAllocNavMeshQuery());
    m->crowd.reset(dtAllocCrowd());
    if (!m->nav || !m->query || !m->crowd) return nullptr;
    if (dtStatusFailed(m->nav->init(m->tile.data(), static_cast<int>(m->tile.size()), 0))) return nullptr;
    if (dtStatusFailed(m->query->init(m->nav.get(), kQueryNodes))) return nullptr;
    if (!m->crowd->init(kMaxAgentsPerMesh, kMaxAgentRadius, m->nav.get())) return nullptr;
    dtObstacleAvoidanceParams avoidance = *m->crowd->getObstacleAvoidanceParams(0);
    avoidance.velBias = 0.5f;
    avoidance.adaptiveDivs = 5;
    avoidance.adaptiveRings = 2;
    avoidance.adaptiveDepth = 2;
    m->crowd->setObstacleAvoidanceParams(0, &avoidance);
    m->generations.assign(kMaxAgentsPerMesh, 1);
    m->members.reserve(64);
    m->id = nextMeshId++;
    return m;
  }

  // The scene's mesh goes; its agents wait for the next one.
  void DropMesh(SceneNav& sn) {
    if (!sn.mesh) return;
    for (NavAgent* a : sn.mesh->members) {
      a->handle_ = {};
      a->slot_ = -1;
      a->refusedBy_ = 0;
      Wait(*a);
    }
    sn.mesh.reset();
  }

  void DropScene(SceneNav& sn) {
    if (sn.build.valid()) sn.build.wait();  // the worker owns only its own copy of the geometry
    DropMesh(sn);
    for (NavSurface* s : sn.surfaces) {
      s->slot_ = -1;
      s->scene_ = nullptr;
    }
    std::erase_if(scenes, [&](const std::unique_ptr<SceneNav>& p) { return p.get() == &sn; });
  }

  // ---- agents joining and leaving

  void Wait(NavAgent& a) {
    a.waiting_ = true;
    a.halted_ = false;
    a.arrived_ = false;
    a.slot_ = static_cast<int>(waiting.size());
    waiting.push_back(&a);
  }

  void Join(NavAgent& a) {
    a.refusedBy_ = 0;
    if (!TryJoin(a)) Wait(a);
  }

  // Puts the agent into the crowd of its scene's mesh when that is ready; false when it must wait.
  bool TryJoin(NavAgent& a) {
    SceneNav* sn = Find(a.GetEntity().GetScene());
    if (!sn || !sn->mesh || sn->mesh->id == a.refusedBy_) return false;
    NavMesh& m = *sn->mesh;
    const Vec3 position = a.GetTransform().Position();
    dtQueryFilter filter;
    dtPolyRef ref = 0;
    float pos[3], nearest[3];
    ToDt(position, pos);
    if (Finite(position)) m.query->findNearestPoly(pos, kNearestHalfExtents, &filter, &ref, nearest);
    const dtCrowdAgentParams params = ParamsOf(a);
    const int index = ref ? m.crowd->addAgent(nearest, &params) : -1;
    if (index < 0) {
      a.refusedBy_ = m.id;
      Log::Error("scene '" + sn->scene->Name() + "': " + a.GetEntity().Path() + ": navigation agent " +
                 (ref ? "not placed: the crowd is full (" + std::to_string(kMaxAgentsPerMesh) + " agents)"
                      : "is not on or near the navigation mesh"));
      return false;
    }
    a.handle_ = {m.id, index, m.generations[index]};
    a.slot_ = static_cast<int>(m.members.size());
    m.members.push_back(&a);
    a.waiting_ = false;
    a.halted_ = true;
    a.arrived_ = false;
    a.GetTransform().SetPosition(FromDt(nearest));
    a.written_ = a.GetTransform().Position();
    if (a.hasDestination_ && !a.stopped_) RequestTarget(a);
    return true;
  }

  // Frees the agent's crowd slot (its handle goes stale) or its place in the waiting list; the
  // agent's own state stays.
  void Detach(NavAgent& a) {
    if (a.waiting_) {
      SwapRemove(waiting, a.slot_);
    } else if (NavMesh* m = MeshOf(a.handle_)) {
      m->crowd->removeAgent(a.handle_.index);
      ++m->generations[a.handle_.index];
      SwapRemove(m->members, a.slot_);
    }
    a.handle_ = {};
    a.slot_ = -1;
    a.waiting_ = false;
  }

  // Disabled or destroyed: out of the crowd, destination and stopped state forgotten.
  void Leave(NavAgent& a) {
    Detach(a);
    a.hasDestination_ = false;
    a.stopped_ = false;
    a.arrived_ = false;
    a.halted_ = false;
    a.targetOk_ = false;
  }

  void JoinWaiting() {
    for (int i = static_cast<int>(waiting.size()) - 1; i >= 0; --i) {
      NavAgent& a = *waiting[i];
      SceneNav* sn = Find(a.GetEntity().GetScene());
      if (!sn || !sn->mesh || sn->mesh->id == a.refusedBy_) continue;
      SwapRemove(waiting, i);
      a.waiting_ = false;
      if (!TryJoin(a)) Wait(a);
    }
  }

  // ---- moving

  // The nearest point of the agent's mesh to its destination; false when there is none.
  bool Project(NavAgent& a, NavMesh& m, dtPolyRef& ref, float* nearest) const {
    dtQueryFilter filter;
    float p[3];
    ToDt(a.destination_, p);
    ref = 0;
    m.query->findNearestPoly(p, kNearestHalfExtents, &filter, &ref, nearest);
    return ref != 0;
  }

  bool RequestTarget(NavAgent& a) {
    NavMesh* m = MeshOf(a.handle_);
    if (!m) return false;
    dtPolyRef ref = 0;
    float nearest[3];
    a.targetOk_ = Project(a, *m, ref, nearest);
    a.arrived_ = false;
    if (!a.targetOk_) {
      Halt(a);
      return false;
    }
    a.target_ = FromDt(nearest);
    m->crowd->requestMoveTarget(a.handle_.index, ref, nearest);
    a.halted_ = false;
    return true;
  }

  void Halt(NavAgent& a) {
    NavMesh* m = MeshOf(a.handle_);
    if (!m) return;
    m->crowd->resetMoveTarget(a.handle_.index);
    ZeroMotion(*m->crowd->getEditableAgent(a.handle_.index));
    a.halted_ = true;
  }

  static float Remaining(const NavAgent& a, const dtCrowdAgent& ag) {
    Vec3 from = FromDt(ag.npos);
    float length = 0;
    if (!a.halted_ && ag.targetState == DT_CROWDAGENT_TARGET_VALID)
      for (int i = 0; i < ag.ncorners; ++i) {
        const Vec3 corner = FromDt(&ag.cornerVerts[i * 3]);
        length += Distance(from, corner);
        from = corner;
      }
    return length + Distance(from, a.target_);
  }

  // Game code moved the entity: the agent continues from there, on the same handle.
  bool Place(NavAgent& a, NavMesh& m, dtCrowdAgent& ag, Vec3 position) {
    dtQueryFilter filter;
    dtPolyRef ref = 0;
    float pos[3], nearest[3];
    ToDt(position, pos);
    if (Finite(position)) m.query->findNearestPoly(pos, kNearestHalfExtents, &filter, &ref, nearest);
    if (!ref) return false;
    ag.corridor.reset(ref, nearest);
    ag.boundary.reset();
    ag.partial = false;
    ag.topologyOptTime = 0;
    ag.targetReplanTime = 0;
    ag.nneis = 0;
    ZeroMotion(ag);
    dtVcopy(ag.npos, nearest);
    ag.state = DT_CROWDAGENT_STATE_WALKING;
    if (!a.halted_) RequestTarget(a);
    return true;
  }

  void StepMesh(SceneNav& sn, float dt) {
    NavMesh& m = *sn.mesh;
    for (int i = static_cast<int>(m.members.size()) - 1; i >= 0; --i) {
      NavAgent& a = *m.members[i];
      Entity& e = a.GetEntity();
      if (e.GetScene() != sn.scene) {  // moved to another scene: walks on that scene's mesh
        Detach(a);
        a.refusedBy_ = 0;
        Wait(a);
        continue;
      }
      dtCrowdAgent& ag = *m.crowd->getEditableAgent(a.handle_.index);
      const Vec3 position = e.GetTransform().Position();
      if (Distance(position, a.written_) > kMovedTolerance && !Place(a, m, ag, position)) {
        Detach(a);
        a.refusedBy_ = m.id;
        Wait(a);
        Log::Error("scene '" + sn.scene->Name() + "': " + e.Path() + ": navigation agent moved off the navigation mesh");
        continue;
      }
      const dtCrowdAgentParams params = ParamsOf(a);
      if (!SameParams(params, ag.params)) m.crowd->updateAgentParameters(a.handle_.index, &params);
    }

    m.crowd->update(dt, nullptr);

    for (NavAgent* agent : m.members) {
      NavAgent& a = *agent;
      dtCrowdAgent& ag = *m.crowd->getEditableAgent(a.handle_.index);
      if (a.hasDestination_ && !a.stopped_ && a.targetOk_) {
        const float reach = std::max(Sane(a.stoppingDistance, 0.0f, 1e6f), kArriveTolerance);
        if (Remaining(a, ag) <= reach) {
          if (!a.halted_) Halt(a);
          a.arrived_ = true;
        } else if (a.halted_) {
          RequestTarget(a);  // pushed away from where it had arrived
        }
      }
      Transform& t = a.GetTransform();
      t.SetPosition(FromDt(ag.npos));
      a.written_ = t.Position();
      Turn(a, t, FromDt(ag.vel), dt);
    }
  }

  // Turns the entity about the world up toward its horizontal motion, at the agent's angular speed.
  static void Turn(const NavAgent& a, Transform& t, Vec3 velocity, float dt) {
    const float step = Sane(a.angularSpeed, 0.0f, 1e6f) * dt;
    const float minSpeed = std::max(kTurnMinShare * Sane(a.speed, 0.0f, 1000.0f), 1e-3f);
    if (step <= 0 || velocity.x * velocity.x + velocity.z * velocity.z < minSpeed * minSpeed) return;
    constexpr float kDegrees = 57.29577951f;
    const float want = std::atan2(velocity.x, velocity.z) * kDegrees;
    const Vec3 forward = t.Forward();
    const float now = forward.x * forward.x + forward.z * forward.z > 1e-8f ? std::atan2(forward.x, forward.z) * kDegrees : want;
    float delta = std::remainder(want - now, 360.0f);
    delta = std::clamp(delta, -step, step);
    t.SetRotation(Quat::AngleAxis(now + delta, Vec3::Up()));
  }

  void Step(float dt) {
    for (auto& s : scenes)
      if (s->mesh) StepMesh(*s, dt);
  }

  // Everything goes (the engine is being torn down); builds in flight are waited for.
  void Clear() {
    while (!scenes.empty()) DropScene(*scenes.back());
    for (NavAgent* a : waiting) {
      a->waiting_ = false;
      a->slot_ = -1;
    }
    waiting.clear();
  }
};

// ---------------------------------------------------------------- module

NavModule::NavModule() : impl_(std::make_unique<Impl>()) {}
NavModule::~NavModule() { impl_->Clear(); }

void NavModule::RegisterTypes(TypeRegistry& types) {
  types.AddComponentType<NavSurface>("NavSurface").Field("size", &NavSurface::size).Field("center", &NavSurface::center);
  types.AddComponentType<NavAgent>("NavAgent")
      .Field("speed", &NavAgent::speed)
      .Field("acceleration", &NavAgent::acceleration)
      .Field("angularSpeed", &NavAgent::angularSpeed)
      .Field("stoppingDistance", &NavAgent::stoppingDistance)
      .Field("radius", &NavAgent::radius)
      .Field("height", &NavAgent::height)
      .Field("avoidOthers", &NavAgent::avoidOthers)
      .Operation("Stop", &NavAgent::Stop)
      .Operation("Resume", &NavAgent::Resume);
}

void NavModule::Attach(Engine& engine) {
  engine.LiveListOf<NavSurface>().Subscribe([this](Component& c, bool live) {
    auto& surface = static_cast<NavSurface&>(c);
    if (live) impl_->AddSurface(surface);
    else impl_->RemoveSurface(surface);
  });
  engine.LiveListOf<NavAgent>().Subscribe([this](Component& c, bool live) {
    auto& agent = static_cast<NavAgent&>(c);
    if (live) impl_->Join(agent);
    else impl_->Leave(agent);
  });
}

void NavModule::InputStage(Engine& engine) { impl_->StartBuilds(engine.FrameCount()); }

void NavModule::PhysicsStage(Engine& engine, float dt) {
  impl_->InstallBuilds(engine.FrameCount());
  impl_->JoinWaiting();
  impl_->Step(dt);
}

void NavModule::Shutdown(Engine&) { impl_->Clear(); }

int NavModule::PolygonCount(const Scene& scene) const {
  const SceneNav* sn = impl_->Find(&scene);
  return sn && sn->mesh ? sn->mesh->polygons : 0;
}

int NavModule::MeshCount() const {
  return static_cast<int>(std::count_if(impl_->scenes.begin(), impl_->scenes.end(), [](auto& s) { return s->mesh != nullptr; }));
}

int NavModule::AgentCount() const {
  int n = 0;
  for (auto& s : impl_->scenes)
    if (s->mesh) n += static_cast<int>(s->mesh->members.size());
  return n;
}

bool NavModule::IsLive(NavAgentHandle handle) const { return impl_->MeshOf(handle) != nullptr; }

std::optional<Vec3> NavModule::AgentPosition(NavAgentHandle handle) const {
  const dtCrowdAgent* ag = impl_->AgentOf(handle);
  if (!ag) return std::nullopt;
  return FromDt(ag->npos);
}

// ---------------------------------------------------------------- components

namespace {
NavModule* ModuleOf(const Component& c) { return c.GetEngine().FindModule<NavModule>(); }
}  // namespace

bool NavAgent::SetDestination(Vec3 point) {
  NavModule* module = ModuleOf(*this);
  if (!module || !IsActiveAndEnabled() || !Finite(point)) return false;
  NavModule::Impl& impl = *module->impl_;
  if (hasDestination_ && Distance(point, destination_) <= kSameDestination && !waiting_) return targetOk_;
  destination_ = point;
  hasDestination_ = true;
  arrived_ = false;
  if (waiting_) return refusedBy_ == 0;  // kept for when it joins; false if its mesh refused it
  NavMesh* mesh = impl.MeshOf(handle_);
  if (!mesh) return false;
  if (stopped_) {
    dtPolyRef ref = 0;
    float nearest[3];
    targetOk_ = impl.Project(*this, *mesh, ref, nearest);
    if (targetOk_) target_ = FromDt(nearest);
    return targetOk_;
  }
  return impl.RequestTarget(*this);
}

Vec3 NavAgent::Velocity() const {
  NavModule* module = ModuleOf(*this);
  const dtCrowdAgent* ag = module ? module->impl_->AgentOf(handle_) : nullptr;
  return ag ? FromDt(ag->vel) : Vec3{};
}

void NavAgent::SetVelocity(Vec3 velocity) {
  NavModule* module = ModuleOf(*this);
  dtCrowdAgent* ag = module ? module->impl_->AgentOf(handle_) : nullptr;
  if (ag && Finite(velocity)) ToDt(velocity, ag->vel);
}

void NavAgent::Stop() {
  stopped_ = true;
  arrived_ = false;
  if (NavModule* module = ModuleOf(*this)) module->impl_->Halt(*this);
}

void NavAgent::Resume() {
  if (!stopped_) return;
  stopped_ = false;
  NavModule* module = ModuleOf(*this);
  if (module && hasDestination_) module->impl_->RequestTarget(*this);
}

float NavAgent::RemainingDistance() const {
  if (!hasDestination_) return 0;
  NavModule* module = ModuleOf(*this);
  const dtCrowdAgent* ag = module ? module->impl_->AgentOf(handle_) : nullptr;
  if (!ag) return Distance(GetTransform().Position(), destination_);
  if (!targetOk_) return Distance(FromDt(ag->npos), destination_);
  return NavModule::Impl::Remaining(*this, *ag);
}

bool NavAgent::IsOnMesh() const {
  NavModule* module = ModuleOf(*this);
  return module && module->IsLive(handle_);
}

}  // namespace eng
