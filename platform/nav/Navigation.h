// Navigation: walkable surfaces marked in a scene become that scene's navigation mesh, and agents
// walk over it to a destination with steering, avoidance of one another and arrival. The module
// builds each scene's mesh on a worker thread and moves the agents in the physics stage, writing
// each agent's entity position (and, if it turns, its rotation). See docs/navigation.md.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Module.h"
#include "platform/math/Vec.h"

namespace eng {

class Scene;

// Marks a box as walkable geometry of its scene: `size` and `center` are in the entity's own
// space, so the entity's position, rotation and scale place it (a unit box on an entity scaled
// [10, 0.2, 200] is a 10 x 200 floor). Every face of the box that faces up is walkable.
class NavSurface : public Component {
 public:
  Vec3 size{1, 1, 1};
  Vec3 center{0, 0, 0};

 private:
  friend class NavModule;
  const Scene* scene_ = nullptr;  // the scene it counts for, while enabled
  int slot_ = -1;                 // index in that scene's list of surfaces
};

// Names one agent in a crowd. Crowd slots are reused once an agent leaves; the generation tells
// an old handle from the new occupant's, so a handle to an agent that left reads as gone.
struct NavAgentHandle {
  uint32_t mesh = 0;  // 0: no agent
  int index = -1;
  uint32_t generation = 0;
  bool operator==(const NavAgentHandle&) const = default;
};

// An agent on the navigation mesh of its entity's scene. While enabled it is in that mesh's crowd
// (or waits for the mesh to be built) and owns its entity's position; disabling or destroying it
// takes it out of the crowd.
class NavAgent : public Component {
 public:
  float speed = 3.5f;          // top speed, units per second
  float acceleration = 8.0f;   // units per second squared
  float angularSpeed = 360.0f; // degrees per second the entity turns to face its motion; 0 leaves it
  float stoppingDistance = 0;  // arrives this far from the destination (along its path)
  float radius = 0.5f;
  float height = 2.0f;
  bool avoidOthers = true;     // steer around and keep apart from the other agents

  // Walks to the point of the mesh nearest `point`. False (and no movement) when the agent is
  // disabled, off the mesh, or the point is too far from the mesh. A stopped agent keeps the
  // destination for Resume; an agent still waiting for its mesh keeps it for when it joins.
  bool SetDestination(Vec3 point);
  bool HasDestination() const { return hasDestination_; }
  Vec3 Destination() const { return destination_; }

  // The agent's velocity (zero when it is not on a mesh). Setting it replaces the current velocity
  // for this moment only: steering goes on from there, so a zero velocity slows the agent for one
  // frame but does not stop it. Use Stop for that.
  Vec3 Velocity() const;
  void SetVelocity(Vec3 velocity);

  // Stop halts the agent where it stands (velocity zero at once) until Resume, which walks on to
  // the destination.
  void Stop();
  void Resume();
  bool IsStopped() const { return stopped_; }

  // The length of the path left to the destination (through the corners the agent steers by), or
  // 0 without one. Arrived: within the stopping distance of it; an agent that arrives halts there.
  float RemainingDistance() const;
  bool HasArrived() const { return arrived_; }

  // In a crowd, moving (false while disabled, waiting for a mesh, or off every mesh).
  bool IsOnMesh() const;
  NavAgentHandle Handle() const { return handle_; }

 private:
  friend class NavModule;
  NavAgentHandle handle_;
  int slot_ = -1;        // index in its mesh's member list, or in the waiting list
  bool waiting_ = false; // enabled, not yet in a crowd
  bool hasDestination_ = false;
  Vec3 destination_{};
  bool stopped_ = false;
  bool arrived_ = false;
  bool halted_ = false;   // in the crowd without a move target (stopped or arrived)
  bool targetOk_ = false; // the destination has a nearest point on the mesh
  Vec3 target_{};         // that point
  Vec3 written_{};        // the entity position written last
  uint32_t refusedBy_ = 0;  // the mesh that could not place this agent; not retried until another
};

// The navigation module: one mesh per scene with surfaces, and the crowd on it.
// Surfaces and agents join and leave as they start and stop being live (the live lists' notices).
// A scene's mesh is built from the surfaces enabled before a frame begins; it is built on a worker
// thread from that frame's input stage and ready in the physics stage of the next frame. Agents
// move in the physics stage: after game code moved an agent's entity (a teleport), the agent is
// placed there; then the crowd steps and every agent writes its entity's position.
class NavModule : public EngineModule {
 public:
  NavModule();
  ~NavModule() override;

  void RegisterTypes(TypeRegistry& types) override;
  void Attach(Engine& engine) override;
  void InputStage(Engine& engine) override;
  void PhysicsStage(Engine& engine, float dt) override;
  void Shutdown(Engine& engine) override;

  // The scene's ready mesh: its polygon count, 0 when it has none (yet).
  int PolygonCount(const Scene& scene) const;
  // Scenes with a ready mesh.
  int MeshCount() const;
  // Agents in a crowd, over every mesh.
  int AgentCount() const;
  // Whether the handle still names the agent it was given for.
  bool IsLive(NavAgentHandle handle) const;
  std::optional<Vec3> AgentPosition(NavAgentHandle handle) const;

 private:
  friend class NavAgent;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
