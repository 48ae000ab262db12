// The physics module over Bullet: the world and its records of bodies and colliders, the fixed
// step, placement sync and write-back, contact pairs found exactly after each step and delivered
// in serial order, the sphere overlap, the physics components' operations and their registration.
#include "platform/physics/PhysicsModule.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"

namespace eng {

namespace {

// Collision filter groups: static colliders never pair with each other; queries see everything.
constexpr int kDynamicGroup = 1;
constexpr int kStaticGroup = 2;
constexpr int kKinematicGroup = 4;
constexpr int kLoneGroup = 8;  // dynamic bodies that touch no other dynamic body
constexpr int kQueryGroup = 64;
constexpr int kEveryGroup = -1;
constexpr int kStaticMask = kDynamicGroup | kKinematicGroup | kLoneGroup | kQueryGroup;

// What a Bullet object's user index says it is.
constexpr int kBodyObject = 1;
constexpr int kColliderObject = 2;

struct Pose {
  Vec3 position{};
  Quat rotation = Quat::Identity();
  bool operator==(const Pose&) const = default;
};

btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
// The identity rotation bit for bit (+0 imaginary parts): Bullet's matrix of it is the identity
// matrix exactly, so it is not worked out from the quaternion.
bool ExactIdentity(const Quat& q) {
  auto plusZero = [](float v) { return v == 0.0f && !std::signbit(v); };
  return plusZero(q.x) && plusZero(q.y) && plusZero(q.z) && q.w == 1.0f;
}
inline btTransform ToBt(const Pose& p) {
  if (ExactIdentity(p.rotation)) return btTransform(btMatrix3x3::getIdentity(), ToBt(p.position));
  return btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w), ToBt(p.position));
}
Vec3 Mul(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Pose WorldPose(const Entity& e) { return {e.GetTransform().Position(), e.GetTransform().Rotation()}; }

// A body's compound of its parts. After its moved children have been updated one by one, its box
// is read from the root of its box tree: the tree holds each child's box as the full recompute
// works it out (the same child shape and transform), and every node above the exact union of the
// two below it, so the root is the box that recompute gives, without visiting every child again.
class BodyCompound : public btCompoundShape {
 public:
  void BoundsFromTree() {
    const btDbvt* tree = getDynamicAabbTree();
    if (!tree || !tree->m_root) {
      recalculateLocalAabb();
      return;
    }
    const btDbvtVolume& box = tree->m_root->volume;
    m_localAabbMin.setValue(box.Mins().x(), box.Mins().y(), box.Mins().z());
    m_localAabbMax.setValue(box.Maxs().x(), box.Maxs().y(), box.Maxs().z());
  }
};

// Bullet takes and gives back small blocks inside every contact query (a compound's child
// algorithms, its manifold arrays). Its allocations go through these size-class free lists, so a
// steady step reuses the blocks of the step before and takes nothing from the heap. Blocks are kept
// for the life of the process; the largest ones go to the heap directly.
class BulletBlocks {
 public:
  static void Install() {
    static const bool installed = [] {
      btAlignedAllocSetCustomAligned(&Allocate, &Free);
      return true;
    }();
    (void)installed;
  }

 private:
  static constexpr size_t kHeader = 16;  // the block's class, then (large blocks) the heap pointer
  static constexpr int kClasses = 16;    // 32 bytes << class, up to 1 MiB
  static constexpr size_t kLarge = ~size_t{0};
  struct FreeBlock {
    FreeBlock* next;
  };
  struct Lists {
    std::mutex mutex;
    FreeBlock* heads[kClasses] = {};
  };
  static Lists& Shared() {
    static Lists* lists = new Lists;  // never destroyed: Bullet may free after static teardown began
    return *lists;
  }
  static void* Allocate(size_t size, int alignment) {
    const size_t align = static_cast<size_t>(std::max(alignment, 16));
    if (align <= kHeader) {
      for (int c = 0; c < kClasses; ++c) {
        const size_t capacity = size_t{32} << c;
        if (size > capacity) continue;
        Lists& lists = Shared();
        {
          std::lock_guard<std::mutex> lock(lists.mutex);
          if (FreeBlock* block = lists.heads[c]) {
            lists.heads[c] = block->next;
            return block;
          }
        }
        char* base = static_cast<char*>(std::malloc(capacity + kHeader));
        if (!base) return nullptr;
        *reinterpret_cast<size_t*>(base) = static_cast<size_t>(c);
        return base + kHeader;
      }
    }
    char* base = static_cast<char*>(std::malloc(size + align + kHeader));
    if (!base) return nullptr;
    const auto at = (reinterpret_cast<uintptr_t>(base) + kHeader + align - 1) / align * align;
    char* user = reinterpret_cast<char*>(at);
    reinterpret_cast<size_t*>(user - kHeader)[0] = kLarge;
    reinterpret_cast<char**>(user - kHeader)[1] = base;
    return user;
  }
  static void Free(void* p) {
    if (!p) return;
    char* user = static_cast<char*>(p);
    const size_t c = *reinterpret_cast<size_t*>(user - kHeader);
    if (c == kLarge) {
      std::free(reinterpret_cast<char**>(user - kHeader)[1]);
      return;
    }
    Lists& lists = Shared();
    std::lock_guard<std::mutex> lock(lists.mutex);
    auto* block = static_cast<FreeBlock*>(p);
    block->next = lists.heads[c];
    lists.heads[c] = block;
  }
};

// Installed when the program starts, before any Bullet object exists (and again, harmlessly, when
// a world is made).
const bool kBulletBlocksInstalled = (BulletBlocks::Install(), true);

// Skips the narrow phase of pairs that can never push each other (triggers are tested by the
// module itself after the step, static and kinematic pairs never respond).
class FilteringDispatcher : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    if (a->hasContactResponse() == false || b->hasContactResponse() == false) return false;
    if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
    return btCollisionDispatcher::needsCollision(a, b);
  }
};

// 1 on a free axis, 0 on a locked one: Bullet scales forces, impulses and contact responses by it.
btVector3 Freedom(const AxisLocks& locks) {
  return btVector3(locks.x ? 0.0f : 1.0f, locks.y ? 0.0f : 1.0f, locks.z ? 0.0f : 1.0f);
}

// Locked axes take no motion: the factors stop pushes, and the velocities lose their locked parts.
void ApplyLocks(const RigidBody& body, btRigidBody& rb) {
  const btVector3 linear = Freedom(body.FreezePosition()), angular = Freedom(body.FreezeRotation());
  rb.setLinearFactor(linear);
  rb.setAngularFactor(angular);
  rb.setLinearVelocity(rb.getLinearVelocity() * linear);
  rb.setAngularVelocity(rb.getAngularVelocity() * angular);
}

}  // namespace

// ---------------------------------------------------------------- the world and its records

class PhysicsWorld {
 public:
  struct BodyRec;

  struct ColliderRec {
    Collider* collider = nullptr;
    BodyRec* owner = nullptr;                    // the body it belongs to, or nullptr (static)
    std::unique_ptr<btCollisionShape> shape;     // built for the current fields and scale
    std::unique_ptr<btCollisionObject> object;   // triggers and static solid colliders
    uint32_t builtRevision = 0;
    Vec3 builtScale{};
    bool built = false;
    Pose pushed;                                 // world pose (own object) or pose in the body
    uint64_t seen = ~uint64_t{0};                // the entity's change count when last pushed
    bool Moved() const { return collider->GetEntity().GetTransform().ChangeCount() != seen; }
    uint64_t hierarchySeen = ~uint64_t{0};       // the entity's hierarchy count when the owner was found
    uint64_t partSeen = ~uint64_t{0};            // PartKey when the pose in the body was last worked out
    uint64_t shapeSeen = ~uint64_t{0};           // PartKey when the shape's scale was last checked
    int child = -1;                              // index in the owner's compound shape
    float smallestExtent = 0;                    // for swept-sphere continuous detection

    bool Standalone() const { return owner == nullptr || collider->IsTrigger(); }
  };

  struct BodyRec {
    RigidBody* body = nullptr;
    // The body's shape: a compound of its parts, or (one part) that part's own shape or a convex
    // stand-in placed in the body's space; Bullet's swept detection works only on convex shapes.
    std::unique_ptr<btCollisionShape> ownShape;
    BodyCompound* compound = nullptr;  // ownShape when it is a compound
    std::unique_ptr<btRigidBody> rb;
    std::vector<ColliderRec*> parts;  // solid colliders, in compound order
    Pose pushed;
    uint64_t seen = ~uint64_t{0};  // the entity's change count when last pushed or written back
    Vec3 scale{1, 1, 1};           // the entity's world scale, as of scaleSeen
    uint64_t scaleSeen = ~uint64_t{0};
    uint64_t scaleChanges = 0;     // goes up whenever `scale` takes a new value
    bool dirty = true;
    bool boundsStale = false;      // compound children moved; its box and broadphase entry wait
  };

  // A live joint and, while both its bodies are in the world, the Bullet constraint between them.
  struct JointRec {
    BallJoint* joint = nullptr;
    std::unique_ptr<btConeTwistConstraint> constraint;
    btRigidBody* a = nullptr;  // the Bullet bodies the constraint was made on
    btRigidBody* b = nullptr;
    bool framed = false;       // the rest between the bodies, taken when it first held them
    btTransform frameA, frameB;
  };

  // One touching pair of colliders; `lo` has the lower serial.
  struct Contact {
    uint64_t lo = 0, hi = 0;
    bool trigger = false;
    Ref<Collider> a, b;
    bool SameKey(const Contact& o) const { return lo == o.lo && hi == o.hi && trigger == o.trigger; }
    bool operator<(const Contact& o) const {
      if (lo != o.lo) return lo < o.lo;
      if (hi != o.hi) return hi < o.hi;
      return trigger < o.trigger;
    }
  };
  enum class Phase { Enter, Stay, Exit };
  struct Event {
    Phase phase;
    Contact contact;
  };

  PhysicsWorld()
      : dispatcher(&configuration),
        world(&dispatcher, &broadphase, &solver, &configuration) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);
  }

  ~PhysicsWorld() { Clear(); }

  void Clear() {
    for (auto& j : joints) {
      Release(*j);
      j->joint->record_ = nullptr;
    }
    joints.clear();
    for (auto& c : colliders) {
      if (c->object) world.removeCollisionObject(c->object.get());
      c->collider->record_ = nullptr;
      c->collider->attached_.Reset();
    }
    for (auto& b : bodies) {
      if (b->rb) world.removeRigidBody(b->rb.get());
      b->body->record_ = nullptr;
    }
    colliders.clear();
    bodies.clear();
    contacts.clear();
    pending.clear();
  }

  // ---- joining and leaving

  // Puts a collider or body into the world or takes it out to match its live state; during a
  // delivery the change waits until the delivery is over.
  void Reconcile(Collider& c) {
    if (delivering) {
      pending.push_back({&c, true});
      return;
    }
    if (c.IsActiveAndEnabled() && !c.record_) JoinCollider(c);
    else if (!c.IsActiveAndEnabled() && c.record_) LeaveCollider(c);
  }
  void Reconcile(RigidBody& b) {
    if (delivering) {
      pending.push_back({&b, false});
      return;
    }
    if (b.IsActiveAndEnabled() && !b.record_) JoinBody(b);
    else if (!b.IsActiveAndEnabled() && b.record_) LeaveBody(b);
  }

  void Reconcile(BallJoint& j) {
    if (j.IsActiveAndEnabled() && !j.record_) {
      auto rec = std::make_unique<JointRec>();
      rec->joint = &j;
      j.record_ = rec.get();
      joints.push_back(std::move(rec));
    } else if (!j.IsActiveAndEnabled() && j.record_) {
      auto* rec = static_cast<JointRec*>(j.record_);
      Release(*rec);
      j.record_ = nullptr;
      std::erase_if(joints, [&](auto& r) { return r.get() == rec; });
    }
  }

  // Takes a joint's constraint out of the world (its bodies stay).
  void Release(JointRec& j) {
    if (!j.constraint) return;
    world.removeConstraint(j.constraint.get());
    j.constraint.reset();
    j.a = j.b = nullptr;
  }

  // Releases the joints on a Bullet body that is about to be taken out of the world or remade;
  // they hold again at the next sync if both bodies are still there.
  void ReleaseJoints(const btRigidBody* rb) {
    if (!rb) return;
    for (auto& j : joints)
      if (j->a == rb || j->b == rb) Release(*j);
  }

  // Makes the constraints of the joints whose two bodies are both in the world.
  void HoldJoints() {
    for (auto& jr : joints) {
      JointRec& j = *jr;
      if (j.constraint) continue;
      const BallJoint& joint = *j.joint;
      RigidBody* own = joint.GetEntity().Get<RigidBody>();
      RigidBody* other = joint.connectedBody.Get();
      if (!own || !other || own == other || !own->record_ || !other->record_) continue;
      btRigidBody* a = static_cast<BodyRec*>(own->record_)->rb.get();
      btRigidBody* b = static_cast<BodyRec*>(other->record_)->rb.get();
      if (!a || !b) continue;
      if (!j.framed) {
        // The joint's frame in the world: at the anchor, its x axis (Bullet's twist axis) along
        // the joint's axis; then the same frame seen from each body.
        const Transform& t = joint.GetTransform();
        Vec3 axis = t.Rotation() * joint.axis;
        if (!Finite(axis) || axis.Length() < 1e-6f) axis = t.Rotation() * Vec3::Up();
        const btVector3 along = ToBt(axis).normalized();
        const btTransform frame(shortestArcQuat(btVector3(1, 0, 0), along), ToBt(t.TransformPoint(joint.anchor)));
        j.frameA = a->getWorldTransform().inverse() * frame;
        j.frameB = b->getWorldTransform().inverse() * frame;
        j.framed = true;
      }
      auto c = std::make_unique<btConeTwistConstraint>(*a, *b, j.frameA, j.frameB);
      constexpr float kFree = 3.14159265f;
      auto span = [&](float degrees) { return degrees > 0 && std::isfinite(degrees) ? std::min(degrees * kFree / 180, kFree) : kFree; };
      c->setLimit(span(joint.swingLimit), span(joint.swingLimit), span(joint.twistLimit));
      world.addConstraint(c.get(), true);  // the two bodies do not collide with each other
      a->activate(true);
      b->activate(true);
      j.a = a;
      j.b = b;
      j.constraint = std::move(c);
    }
  }

  void JoinCollider(Collider& c) {
    if (c.serial_ == 0) c.serial_ = ++nextSerial;
    auto rec = std::make_unique<ColliderRec>();
    rec->collider = &c;
    c.record_ = rec.get();
    colliders.push_back(std::move(rec));
    topologyDirty = true;
  }

  void LeaveCollider(Collider& c) {
    auto* rec = static_cast<ColliderRec*>(c.record_);
    BodyRec* part = rec->child >= 0 ? rec->owner : nullptr;
    Unbuild(*rec);
    if (part) Rebuild(*part);  // without this shape, before the shape goes with the record
    c.record_ = nullptr;
    c.attached_.Reset();
    std::erase_if(colliders, [&](auto& r) { return r.get() == rec; });
  }

  void JoinBody(RigidBody& b) {
    auto rec = std::make_unique<BodyRec>();
    rec->body = &b;
    b.record_ = rec.get();
    BodyRec& r = *rec;
    bodies.push_back(std::move(rec));
    topologyDirty = true;
    Rebuild(r);  // at once, so forces and velocities given right after enabling take hold
  }

  void LeaveBody(RigidBody& b) {
    auto* rec = static_cast<BodyRec*>(b.record_);
    if (rec->rb) {
      ReleaseJoints(rec->rb.get());
      if (!b.kinematic_) {
        b.velocity_ = FromBt(rec->rb->getLinearVelocity());
        b.angularVelocity_ = FromBt(rec->rb->getAngularVelocity());
      }
      world.removeRigidBody(rec->rb.get());
    }
    for (auto& c : colliders)
      if (c->owner == rec) {
        Unbuild(*c);
        c->owner = nullptr;
        c->collider->attached_.Reset();
      }
    b.record_ = nullptr;
    std::erase_if(bodies, [&](auto& r) { return r.get() == rec; });
    topologyDirty = true;
  }

  // Takes a collider's Bullet object out of the world, or marks its body for a rebuild without
  // it (the caller rebuilds the body before Bullet next looks at it).
  void Unbuild(ColliderRec& rec) {
    if (rec.object) {
      world.removeCollisionObject(rec.object.get());
      rec.object.reset();
    }
    if (rec.child >= 0 && rec.owner) rec.owner->dirty = true;
    rec.child = -1;
    rec.built = false;
  }

  // The nearest live body on the collider's entity or above it.
  BodyRec* FindOwner(const Collider& c) const {
    for (const Entity* e = &c.GetEntity(); e; e = e->Parent())
      for (auto& comp : e->Components())
        if (auto* b = dynamic_cast<RigidBody*>(comp.get()); b && b->record_) return static_cast<BodyRec*>(b->record_);
    return nullptr;
  }

  // ---- shapes and placements

  void BuildShape(ColliderRec& rec, Vec3 scale) {
    const Collider& c = *rec.collider;
    const Vec3 s = Abs(scale);
    constexpr float kMin = 1e-4f;
    switch (c.Shape()) {
      case ColliderShape::Box: {
        const Vec3 half = Abs(Mul(c.size_, s)) * 0.5f;
        const Vec3 h{std::max(half.x, kMin), std::max(half.y, kMin), std::max(half.z, kMin)};
        rec.shape = std::make_unique<btBoxShape>(ToBt(h));
        rec.smallestExtent = std::min({h.x, h.y, h.z});
        break;
      }
      case ColliderShape::Sphere: {
        const float r = std::max(std::fabs(c.radius_) * std::max({s.x, s.y, s.z}), kMin);
        rec.shape = std::make_unique<btSphereShape>(r);
        rec.smallestExtent = r;
        break;
      }
      case ColliderShape::Capsule: {
        float along = s.y, across = std::max(s.x, s.z);
        if (c.axis_ == CapsuleAxis::X) along = s.x, across = std::max(s.y, s.z);
        if (c.axis_ == CapsuleAxis::Z) along = s.z, across = std::max(s.x, s.y);
        const float r = std::max(std::fabs(c.radius_) * across, kMin);
        const float cylinder = std::max(std::fabs(c.height_) * along - 2 * r, 0.0f);
        if (c.axis_ == CapsuleAxis::X) rec.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
        else if (c.axis_ == CapsuleAxis::Z) rec.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
        else rec.shape = std::make_unique<btCapsuleShape>(r, cylinder);
        rec.smallestExtent = r;
        break;
      }
    }
    rec.builtRevision = c.revision_;
    rec.builtScale = scale;
    rec.built = true;
  }

  // The collider's world pose (its entity's, moved by its centre).
  static Pose StandalonePose(const Collider& c) {
    const Transform& t = c.GetEntity().GetTransform();
    return {t.TransformPoint(c.center_), t.Rotation()};
  }

  // The collider's pose relative to its body's entity, composed from the local placements in
  // between (so it does not drift while the body moves).
  // An unrotated, unscaled level (the usual one between a soldier and its crowd's body) only adds
  // its offset; the result is the same as through the full composition.
  static Pose PoseInBody(const Collider& c, const RigidBody& body, Vec3 bodyScale) {
    Pose p{c.center_, Quat::Identity()};
    const Entity* stop = &body.GetEntity();
    for (const Entity* e = &c.GetEntity(); e && e != stop; e = e->Parent()) PlaceBy(e->GetTransform(), p.position, p.rotation);
    if (bodyScale != Vec3{1, 1, 1}) p.position = Mul(bodyScale, p.position);
    return p;
  }
  static constexpr size_t kChainKept = 8;  // transforms between a part and its body kept from one walk
  // Carries a pose in a transform's local space into its parent's, in place (a pose passed by
  // value through every level of a long crowd's parts stalls on its own stores).
  static void PlaceBy(const Transform& t, Vec3& position, Quat& rotation) {
    const bool unrotated = t.LocalRotation() == Quat::Identity();
    const Vec3 scaled = t.LocalScale() == Vec3{1, 1, 1} ? position : Mul(t.LocalScale(), position);
    position = t.LocalPosition() + (unrotated ? scaled : t.LocalRotation() * scaled);
    if (!unrotated) rotation = t.LocalRotation() * rotation;
  }
  static Pose PoseInBody(const ColliderRec& c) { return PoseInBody(*c.collider, *c.owner->body, c.owner->scale); }

  // A part's world scale, worked out as the entity's transform does (the body's world scale, then
  // each local scale on the way down) without placing anything in the world.
  static Vec3 ScaleInWorld(const ColliderRec& c) {
    const Entity* stop = &c.owner->body->GetEntity();
    bool unscaled = true;  // every local scale on the way exactly one: the body's scale as it is
    for (const Entity* e = &c.collider->GetEntity(); unscaled && e && e != stop; e = e->Parent())
      unscaled = e->GetTransform().LocalScale() == Vec3{1, 1, 1};
    if (unscaled) return c.owner->scale;
    auto below = [&](auto& self, const Entity* e) -> Vec3 {
      if (!e || e == stop) return c.owner->scale;
      return Mul(self(self, e->Parent()), e->GetTransform().LocalScale());
    };
    return below(below, &c.collider->GetEntity());
  }

  // Makes a standalone collider's own Bullet object.
  void AddStandalone(ColliderRec& rec) {
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(rec.shape.get());
    object->setUserIndex(kColliderObject);
    object->setUserPointer(&rec);
    int flags = 0, group = kStaticGroup, mask = kStaticMask;
    if (rec.owner) {
      flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
      object->setActivationState(DISABLE_DEACTIVATION);
      group = kKinematicGroup;
      mask = kEveryGroup;
    } else {
      flags |= btCollisionObject::CF_STATIC_OBJECT;
      object->setActivationState(ISLAND_SLEEPING);
    }
    if (rec.collider->trigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object->setCollisionFlags(flags);
    rec.pushed = StandalonePose(*rec.collider);
    object->setWorldTransform(ToBt(rec.pushed));
    object->setInterpolationWorldTransform(object->getWorldTransform());
    world.addCollisionObject(object.get(), group, mask);
    rec.object = std::move(object);
  }

  // The shape of a body for its parts (poses in the body already set): one part centred on the
  // body is used as it is; one sphere or capsule off centre becomes a convex set of spheres in the
  // body's space; anything else is a compound.
  btCollisionShape* MakeBodyShape(BodyRec& b) {
    b.compound = nullptr;
    b.ownShape.reset();
    if (b.parts.size() == 1) {
      ColliderRec& part = *b.parts[0];
      if (part.pushed == Pose{}) return part.shape.get();
      if (part.collider->Shape() != ColliderShape::Box) {
        btVector3 centres[2];
        btScalar radii[2];
        int count = 1;
        const btVector3 middle = ToBt(part.pushed.position);
        radii[0] = radii[1] = part.smallestExtent;
        centres[0] = middle;
        if (part.collider->Shape() == ColliderShape::Capsule) {
          auto* capsule = static_cast<btCapsuleShape*>(part.shape.get());
          const Vec3 axis = part.collider->axis_ == CapsuleAxis::X   ? Vec3::Right()
                            : part.collider->axis_ == CapsuleAxis::Z ? Vec3::Forward()
                                                                     : Vec3::Up();
          const btVector3 half = ToBt(part.pushed.rotation * axis) * capsule->getHalfHeight();
          centres[0] = middle + half;
          centres[1] = middle - half;
          count = 2;
        }
        b.ownShape = std::make_unique<btMultiSphereShape>(centres, radii, count);
        return b.ownShape.get();
      }
    }
    auto compound = std::make_unique<BodyCompound>();
    for (ColliderRec* part : b.parts) compound->addChildShape(ToBt(part->pushed), part->shape.get());
    b.compound = compound.get();
    b.ownShape = std::move(compound);
    return b.compound;
  }

  // (Re)makes a body's Bullet rigid body from its solid colliders, keeping its placement, its
  // velocity (when it stays dynamic) and the force given to it for the next step.
  void Rebuild(BodyRec& b) {
    RigidBody& body = *b.body;
    btVector3 force(0, 0, 0);
    if (b.rb) {
      if (!b.rb->isStaticOrKinematicObject()) {
        body.velocity_ = FromBt(b.rb->getLinearVelocity());
        body.angularVelocity_ = FromBt(b.rb->getAngularVelocity());
        force = b.rb->getTotalForce();
      }
      ReleaseJoints(b.rb.get());
      world.removeRigidBody(b.rb.get());
      b.rb.reset();
    }
    b.parts.clear();
    RefreshScale(b);  // the parts' poses are scaled by it
    for (auto& c : colliders)
      if (c->owner == &b && !c->collider->trigger_ && c->built) b.parts.push_back(c.get());
    std::sort(b.parts.begin(), b.parts.end(),
              [](const ColliderRec* x, const ColliderRec* y) { return x->collider->serial_ < y->collider->serial_; });
    float smallest = std::numeric_limits<float>::max();
    for (size_t i = 0; i < b.parts.size(); ++i) {
      ColliderRec& part = *b.parts[i];
      part.pushed = PoseInBody(part);
      part.partSeen = PartKey(part);
      part.child = static_cast<int>(i);
      smallest = std::min(smallest, part.smallestExtent);
    }
    btCollisionShape* shape = MakeBodyShape(b);

    const bool kinematic = body.kinematic_;
    const float mass = kinematic ? 0.0f : std::max(body.mass_, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (!kinematic) {
      if (b.parts.empty()) inertia = btVector3(1, 1, 1) * (0.1f * mass);
      else shape->calculateLocalInertia(mass, inertia);
    }
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserIndex(kBodyObject);
    b.rb->setUserPointer(&b);
    b.pushed = WorldPose(body.GetEntity());
    b.rb->setWorldTransform(ToBt(b.pushed));
    b.rb->setInterpolationWorldTransform(b.rb->getWorldTransform());
    if (kinematic) {
      b.rb->setCollisionFlags(b.rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      b.rb->setActivationState(DISABLE_DEACTIVATION);
    }
    if (!body.gravity_) b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    if (kinematic) world.addRigidBody(b.rb.get(), kKinematicGroup, kEveryGroup);
    else if (!body.touchesDynamic_) world.addRigidBody(b.rb.get(), kLoneGroup, kStaticGroup | kKinematicGroup | kQueryGroup);
    else world.addRigidBody(b.rb.get(), kDynamicGroup, kEveryGroup);
    if (!body.gravity_) b.rb->setGravity(btVector3(0, 0, 0));
    if (!kinematic) {
      ApplyLocks(body, *b.rb);
      b.rb->setLinearVelocity(ToBt(body.velocity_));
      b.rb->setAngularVelocity(ToBt(body.angularVelocity_));
      b.rb->applyCentralForce(force);
      if (body.mode_ != CollisionDetectionMode::Discrete && !b.parts.empty()) {
        b.rb->setCcdMotionThreshold(smallest);
        b.rb->setCcdSweptSphereRadius(smallest * 0.9f);
      }
    } else {
      body.velocity_ = {};
      body.angularVelocity_ = {};
    }
    b.dirty = false;
  }

  // Brings the world up to date with the scene: joins and leaves, changed shapes, moved entities.
  void Sync() {
    // A collider looks for its body again when bodies joined or left, or when its entity moved
    // (a new parent counts as a move).
    const bool everyCollider = topologyDirty;
    topologyDirty = false;
    for (auto& c : colliders) {
      const uint64_t hierarchy = c->collider->GetEntity().GetTransform().HierarchyCount();
      if (everyCollider || hierarchy != c->hierarchySeen) {
        c->hierarchySeen = hierarchy;
        c->partSeen = c->shapeSeen = ~uint64_t{0};  // the chain up to the body may be another one
        BodyRec* owner = FindOwner(*c->collider);
        if (owner == c->owner) continue;
        Unbuild(*c);
        c->owner = owner;
        c->collider->attached_ = owner ? owner->body : nullptr;
      }
    }
    for (auto& b : bodies) RefreshScale(*b);
    for (auto& c : colliders) {
      if (c->built && c->builtRevision == c->collider->revision_ && (c->object != nullptr) == c->Standalone()) {
        if (c->Standalone()) {
          if (!c->Moved() || c->builtScale == c->collider->GetEntity().GetTransform().LossyScale()) continue;
        } else {
          // A part's world scale follows its body's and the local scales in between.
          const uint64_t key = PartKey(*c);
          if (key == c->shapeSeen) continue;
          if (c->builtScale == ScaleInWorld(*c)) {
            c->shapeSeen = key;
            continue;
          }
        }
      }
      const Vec3 scale = c->collider->GetEntity().GetTransform().LossyScale();
      Unbuild(*c);
      if (c->shape) retired.push_back(std::move(c->shape));  // a body may still hold it
      BuildShape(*c, scale);
      if (c->Standalone()) AddStandalone(*c);
      else {
        c->shapeSeen = PartKey(*c);
        c->owner->dirty = true;
      }
    }
    for (auto& b : bodies)
      if (b->dirty) Rebuild(*b);
    retired.clear();
    PushPlacements();
    HoldJoints();
  }

  // Teleports every body and collider whose entity moved since it was last pushed or written back.
  void PushPlacements() {
    for (auto& b : bodies) {
      const uint64_t count = b->body->GetEntity().GetTransform().ChangeCount();
      if (count == b->seen) continue;
      b->seen = count;
      const Pose now = WorldPose(b->body->GetEntity());
      if (now == b->pushed) continue;
      b->pushed = now;
      const btTransform t = ToBt(now);
      b->rb->setWorldTransform(t);
      b->rb->setInterpolationWorldTransform(t);
      b->rb->activate(true);
      world.updateSingleAabb(b->rb.get());
    }
    for (auto& b : bodies) RefreshScale(*b);
    for (auto& c : colliders) {
      if (!c->built) continue;
      if (c->object) {
        if (!c->Moved()) continue;
        c->seen = c->collider->GetEntity().GetTransform().ChangeCount();
        const Pose now = StandalonePose(*c->collider);
        if (now == c->pushed) continue;
        c->pushed = now;
        c->object->setWorldTransform(ToBt(now));
        c->object->setInterpolationWorldTransform(c->object->getWorldTransform());
        world.updateSingleAabb(c->object.get());
      } else if (c->owner && c->child >= 0) {
        // Only a change between the part and its body (or of the body's scale) moves it in the body.
        // One walk up to the body: the key, and the transforms on the way for the pose.
        const Transform* chain[kChainKept];
        size_t links = 0;
        bool longer = false;
        uint64_t key = c->owner->scaleChanges;
        const Entity* stop = &c->owner->body->GetEntity();
        for (const Entity* e = &c->collider->GetEntity(); e && e != stop; e = e->Parent()) {
          key += e->GetTransform().LocalChangeCount();
          if (links < kChainKept) chain[links++] = &e->GetTransform();
          else longer = true;
        }
        if (key == c->partSeen) continue;
        c->partSeen = key;
        Pose now;
        if (longer) {
          now = PoseInBody(*c);
        } else {
          Vec3 position = c->collider->center_;
          Quat rotation = Quat::Identity();
          for (size_t i = 0; i < links; ++i) PlaceBy(*chain[i], position, rotation);
          if (c->owner->scale != Vec3{1, 1, 1}) position = Mul(c->owner->scale, position);
          now = {position, rotation};
        }
        if (now == c->pushed) continue;
        if (!c->owner->compound) {
          Rebuild(*c->owner);
          continue;
        }
        c->pushed = now;
        // The compound's box and the broadphase follow once for all its moved children, below.
        c->owner->compound->updateChildTransform(c->child, ToBt(now), false);
        c->owner->boundsStale = true;
      }
    }
    for (auto& b : bodies) {
      if (!b->boundsStale) continue;
      b->boundsStale = false;
      if (!b->compound) continue;
      b->compound->BoundsFromTree();
      b->rb->activate(true);
      world.updateSingleAabb(b->rb.get());
    }
  }

  // Notes a new world scale of the body's entity (read only when its placement changed).
  static void RefreshScale(BodyRec& b) {
    const Transform& t = b.body->GetEntity().GetTransform();
    const uint64_t count = t.ChangeCount();
    if (count == b.scaleSeen) return;
    b.scaleSeen = count;
    const Vec3 scale = t.LossyScale();
    if (scale == b.scale) return;
    b.scale = scale;
    ++b.scaleChanges;
  }

  // Goes up whenever a part's pose or scale in its body can have changed: a local change of an
  // entity from the part's up to (not including) the body's, or a new world scale of the body.
  static uint64_t PartKey(const ColliderRec& c) {
    uint64_t key = c.owner->scaleChanges;
    const Entity* stop = &c.owner->body->GetEntity();
    for (const Entity* e = &c.collider->GetEntity(); e && e != stop; e = e->Parent())
      key += e->GetTransform().LocalChangeCount();
    return key;
  }

  // Dynamic bodies that moved write their placement to their entities, ancestors before
  // descendants: writing a body's entity carries the entities below it along, so a limb body
  // under another body (a ragdoll's) writes its own placement after its ancestors have moved.
  void WriteBack() {
    writeOrder.clear();
    for (size_t i = 0; i < bodies.size(); ++i) {
      const BodyRec& b = *bodies[i];
      if (b.body->kinematic_ || !b.rb->isActive()) continue;
      int depth = 0;
      for (const Entity* e = b.body->GetEntity().Parent(); e; e = e->Parent()) ++depth;
      writeOrder.emplace_back(depth, i);
    }
    std::sort(writeOrder.begin(), writeOrder.end());
    for (const auto& [depth, index] : writeOrder) {
      BodyRec* b = bodies[index].get();
      const btTransform& t = b->rb->getWorldTransform();
      const btQuaternion q = t.getRotation();
      Transform& tr = b->body->GetEntity().GetTransform();
      tr.SetPosition(FromBt(t.getOrigin()));
      tr.SetRotation(Quat{q.x(), q.y(), q.z(), q.w()});
      b->pushed = WorldPose(b->body->GetEntity());
      b->seen = tr.ChangeCount();
    }
  }

  // ---- contacts

  // The collider a Bullet object (and compound child index) stands for.
  static Collider* ColliderOf(const btCollisionObject* object, int childIndex) {
    if (object->getUserIndex() == kColliderObject)
      return static_cast<ColliderRec*>(object->getUserPointer())->collider;
    if (object->getUserIndex() == kBodyObject) {
      auto* b = static_cast<BodyRec*>(object->getUserPointer());
      if (!b->compound) return b->parts.empty() ? nullptr : b->parts[0]->collider;
      if (childIndex >= 0 && childIndex < static_cast<int>(b->parts.size())) return b->parts[childIndex]->collider;
    }
    return nullptr;
  }

  // Gathers the collider pairs of one Bullet pair with a point within a distance.
  struct PairCallback : btCollisionWorld::ContactResultCallback {
    float within = 0;
    std::vector<std::pair<Collider*, Collider*>>* out = nullptr;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
      if (cp.getDistance() > within) return 0;
      Collider* a = ColliderOf(w0->getCollisionObject(), index0 >= 0 ? index0 : w0->m_index);
      Collider* b = ColliderOf(w1->getCollisionObject(), index1 >= 0 ? index1 : w1->m_index);
      if (a && b && a != b) out->emplace_back(a, b);
      return 0;
    }
  };

  struct Side {
    BodyRec* body = nullptr;
    bool trigger = false;
  };
  static Side SideOf(const btCollisionObject* o) {
    if (o->getUserIndex() == kBodyObject) return {static_cast<BodyRec*>(o->getUserPointer()), false};
    auto* c = static_cast<ColliderRec*>(o->getUserPointer());
    return {c->owner, c->collider->trigger_};
  }

  // The touching pairs after a step, sorted, into `found`.
  void FindContacts() {
    world.updateAabbs();
    world.computeOverlappingPairs();
    found.clear();
    btBroadphasePairArray& pairs = world.getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
      auto* a = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
      auto* b = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
      const Side sa = SideOf(a), sb = SideOf(b);
      if (sa.body && sa.body == sb.body) continue;
      bool trigger;
      if (sa.trigger || sb.trigger) {
        if (!sa.body && !sb.body) continue;
        trigger = true;
      } else {
        const bool dynamicA = sa.body && !sa.body->body->kinematic_;
        const bool dynamicB = sb.body && !sb.body->body->kinematic_;
        if (!dynamicA && !dynamicB) continue;
        // Bodies held together by a joint never touch each other.
        if (sa.body && sb.body && !sa.body->rb->checkCollideWith(sb.body->rb.get())) continue;
        trigger = false;
      }
      touching.clear();
      PairCallback callback;
      callback.within = trigger ? 0.0f : PhysicsModule::kContactSlop;
      callback.m_closestDistanceThreshold = callback.within;
      callback.out = &touching;
      world.contactPairTest(a, b, callback);
      for (auto [x, y] : touching) {
        if (x->serial_ > y->serial_) std::swap(x, y);
        found.push_back(Contact{x->serial_, y->serial_, trigger, x, y});
      }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end(), [](const Contact& x, const Contact& y) { return x.SameKey(y); }),
                found.end());
  }

  // Compares the pairs found with the last step's into `events`: one per pair, in pair order.
  void Diff() {
    const std::vector<Contact>& now = found;
    events.clear();
    size_t i = 0, j = 0;
    while (i < contacts.size() || j < now.size()) {
      if (j == now.size() || (i < contacts.size() && contacts[i] < now[j])) {
        events.push_back({Phase::Exit, contacts[i++]});
      } else if (i == contacts.size() || now[j] < contacts[i]) {
        events.push_back({Phase::Enter, now[j++]});
      } else {
        events.push_back({Phase::Stay, now[j++]});
        ++i;
      }
    }
    contacts.swap(found);  // the buffers swap roles, so a steady step allocates nothing
  }

  static void DeliverTo(Collider& self, Collider& other, const Event& event) {
    Entity& entity = self.GetEntity();
    const size_t count = entity.Components().size();  // hooks may add components; they wait
    for (size_t i = 0; i < count && i < entity.Components().size(); ++i) {
      Component* c = entity.Components()[i].get();
      auto* receiver = dynamic_cast<ContactReceiver*>(c);
      if (!receiver || !c->IsActiveAndEnabled() || c->IsDestroyPending() || entity.IsGoingAway()) continue;
      if (event.contact.trigger) {
        if (event.phase == Phase::Enter) receiver->OnTriggerEnter(other);
        else if (event.phase == Phase::Stay) receiver->OnTriggerStay(other);
        else receiver->OnTriggerExit(other);
      } else {
        const Collision collision{&other, other.AttachedBody()};
        if (event.phase == Phase::Enter) receiver->OnCollisionEnter(collision);
        else if (event.phase == Phase::Stay) receiver->OnCollisionStay(collision);
        else receiver->OnCollisionExit(collision);
      }
    }
  }

  void Deliver() {
    delivering = true;
    for (const Event& e : events) {
      Collider* a = e.contact.a.Get();
      Collider* b = e.contact.b.Get();
      if (!a || !b) continue;
      if (observer) {
        const auto phase = e.phase == Phase::Enter  ? ContactNote::Phase::Enter
                           : e.phase == Phase::Stay ? ContactNote::Phase::Stay
                                                    : ContactNote::Phase::Exit;
        observer(ContactNote{phase, e.contact.trigger, *a, *b});
      }
      DeliverTo(*a, *b, e);
      DeliverTo(*b, *a, e);
    }
    delivering = false;
    if (pending.empty()) return;
    std::vector<Waiting> waiting = std::move(pending);
    pending.clear();
    for (auto& w : waiting)
      if (Component* c = w.component.Get()) {
        if (w.collider) Reconcile(static_cast<Collider&>(*c));
        else Reconcile(static_cast<RigidBody&>(*c));
      }
  }

  void Step() {
    Sync();
    world.stepSimulation(PhysicsModule::kFixedStep, 0, PhysicsModule::kFixedStep);
    ++steps;
    WriteBack();
    PushPlacements();
    FindContacts();
    Diff();
    Deliver();
  }

  // ---- queries

  std::vector<Collider*> OverlapSphere(Vec3 centre, float radius, bool includeTriggers) {
    std::vector<Collider*> out;
    if (!(radius > 0) || !std::isfinite(radius) || !Finite(centre)) return out;
    if (!delivering) Sync();
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
    struct Callback : btCollisionWorld::ContactResultCallback {
      const btCollisionObject* probe = nullptr;
      std::vector<Collider*>* out = nullptr;
      btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                               const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() > 0) return 0;
        const bool firstIsProbe = w0->getCollisionObject() == probe;
        const btCollisionObjectWrapper* w = firstIsProbe ? w1 : w0;
        int index = firstIsProbe ? index1 : index0;
        if (index < 0) index = w->m_index;
        if (Collider* c = ColliderOf(w->getCollisionObject(), index)) out->push_back(c);
        return 0;
      }
    } callback;
    callback.probe = &probe;
    callback.out = &out;
    callback.m_collisionFilterGroup = kQueryGroup;
    callback.m_collisionFilterMask = kEveryGroup;
    world.contactTest(&probe, callback);
    std::erase_if(out, [&](const Collider* c) { return !includeTriggers && c->trigger_; });
    std::sort(out.begin(), out.end(), [](const Collider* x, const Collider* y) { return x->serial_ < y->serial_; });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

  btDefaultCollisionConfiguration configuration;
  FilteringDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;

  std::vector<std::unique_ptr<ColliderRec>> colliders;  // in the order they joined
  std::vector<std::unique_ptr<BodyRec>> bodies;         // in the order they joined
  std::vector<std::unique_ptr<JointRec>> joints;        // in the order they became live
  std::vector<std::pair<int, size_t>> writeOrder;       // (depth, index in bodies), kept for reuse
  std::vector<Contact> contacts;                        // touching after the last step, sorted
  std::vector<Contact> found;                           // touching after this step (kept for reuse)
  std::vector<std::pair<Collider*, Collider*>> touching;  // one Bullet pair's collider pairs
  std::vector<Event> events;                            // this step's events
  std::vector<std::unique_ptr<btCollisionShape>> retired;  // replaced shapes, until bodies let go
  struct Waiting {
    Ref<Component> component;
    bool collider;  // a Collider, or else a RigidBody
  };
  std::vector<Waiting> pending;                         // joins and leaves asked for during a delivery
  std::function<void(const ContactNote&)> observer;    // told of every event before delivery
  bool delivering = false;
  bool topologyDirty = false;
  uint64_t nextSerial = 0;
  uint64_t steps = 0;
  double accumulator = 0;
};

// ---------------------------------------------------------------- the module

namespace {
// Before any Bullet object of the process is made.
std::unique_ptr<PhysicsWorld> MakeWorld() {
  BulletBlocks::Install();
  return std::make_unique<PhysicsWorld>();
}
}  // namespace

PhysicsModule::PhysicsModule() : world_(MakeWorld()) {}
PhysicsModule::~PhysicsModule() = default;

void PhysicsModule::PhysicsStage(Engine&, float dt) {
  if (!(dt > 0) || !std::isfinite(dt)) return;
  PhysicsWorld& w = *world_;
  w.accumulator += static_cast<double>(dt);
  const double step = static_cast<double>(kFixedStep);
  int substeps = 0;
  while (w.accumulator >= step && substeps < kMaxSubsteps) {
    w.accumulator -= step;
    ++substeps;
    w.Step();
  }
  if (w.accumulator >= step) w.accumulator = 0;  // behind by more than the bound: drop the rest
}

void PhysicsModule::Shutdown(Engine&) { world_->Clear(); }

void PhysicsModule::Attach(Engine& engine) {
  PhysicsWorld* w = world_.get();
  engine.LiveListOf<Collider>().Subscribe([w](Component& c, bool) { w->Reconcile(static_cast<Collider&>(c)); });
  engine.LiveListOf<RigidBody>().Subscribe([w](Component& c, bool) { w->Reconcile(static_cast<RigidBody&>(c)); });
  engine.LiveListOf<BallJoint>().Subscribe([w](Component& c, bool) { w->Reconcile(static_cast<BallJoint&>(c)); });
}

std::vector<Collider*> PhysicsModule::OverlapSphere(Vec3 centre, float radius, bool includeTriggers) {
  return world_->OverlapSphere(centre, radius, includeTriggers);
}

Vec3 PhysicsModule::Gravity() const { return FromBt(world_->world.getGravity()); }
void PhysicsModule::SetGravity(Vec3 gravity) {
  if (!Finite(gravity)) return;
  world_->world.setGravity(ToBt(gravity));
  // Bullet passes the new gravity only to awake bodies; every body of ours gets it.
  for (auto& b : world_->bodies) {
    b->rb->setGravity(b->body->gravity_ ? ToBt(gravity) : btVector3(0, 0, 0));
    b->rb->activate(true);
  }
}

uint64_t PhysicsModule::StepCount() const { return world_->steps; }

void PhysicsModule::SetContactObserver(std::function<void(const ContactNote&)> observer) {
  world_->observer = std::move(observer);
}

PhysicsWorld* PhysicsModule::WorldOf(const Component& c) {
  PhysicsModule* m = c.GetEngine().FindModule<PhysicsModule>();
  return m ? m->world_.get() : nullptr;
}

// ---------------------------------------------------------------- components

Entity& Collision::OtherEntity() const { return body ? body->GetEntity() : collider->GetEntity(); }


namespace {
btRigidBody* DynamicBullet(const RigidBody& b, void* record) {
  if (!record || b.IsKinematic()) return nullptr;
  return static_cast<PhysicsWorld::BodyRec*>(record)->rb.get();
}
}  // namespace

void RigidBody::SetMass(float mass) {
  if (!std::isfinite(mass) || mass == mass_) return;
  mass_ = mass;
  if (record_) PhysicsModule::WorldOf(*this)->Rebuild(*static_cast<PhysicsWorld::BodyRec*>(record_));
}

void RigidBody::SetKinematic(bool kinematic) {
  if (kinematic == kinematic_) return;
  if (record_ && kinematic) {
    velocity_ = {};
    angularVelocity_ = {};
  }
  kinematic_ = kinematic;
  if (record_) {
    auto* rec = static_cast<PhysicsWorld::BodyRec*>(record_);
    if (!kinematic) {
      // Turning dynamic starts at rest, wherever the entity stands now.
      velocity_ = {};
      angularVelocity_ = {};
      PhysicsWorld* w = PhysicsModule::WorldOf(*this);
      w->ReleaseJoints(rec->rb.get());
      w->world.removeRigidBody(rec->rb.get());
      rec->rb.reset();
    }
    PhysicsModule::WorldOf(*this)->Rebuild(*rec);
  }
}

void RigidBody::SetTouchesDynamicBodies(bool touches) {
  if (touches == touchesDynamic_) return;
  touchesDynamic_ = touches;
  if (record_) PhysicsModule::WorldOf(*this)->Rebuild(*static_cast<PhysicsWorld::BodyRec*>(record_));
}

void RigidBody::SetUseGravity(bool gravity) {
  if (gravity == gravity_) return;
  gravity_ = gravity;
  if (record_) PhysicsModule::WorldOf(*this)->Rebuild(*static_cast<PhysicsWorld::BodyRec*>(record_));
}

void RigidBody::SetDetectionMode(CollisionDetectionMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  if (record_) PhysicsModule::WorldOf(*this)->Rebuild(*static_cast<PhysicsWorld::BodyRec*>(record_));
}

Vec3 RigidBody::Velocity() const {
  if (kinematic_) return {};
  if (btRigidBody* rb = DynamicBullet(*this, record_)) return FromBt(rb->getLinearVelocity());
  return velocity_;
}

void RigidBody::SetFreezePosition(AxisLocks locks) {
  freezePosition_ = locks;
  if (btRigidBody* rb = DynamicBullet(*this, record_)) ApplyLocks(*this, *rb);
}

void RigidBody::SetFreezeRotation(AxisLocks locks) {
  freezeRotation_ = locks;
  if (btRigidBody* rb = DynamicBullet(*this, record_)) ApplyLocks(*this, *rb);
}

void RigidBody::SetVelocity(Vec3 velocity) {
  if (!Finite(velocity) || kinematic_) return;
  velocity_ = velocity;
  if (btRigidBody* rb = DynamicBullet(*this, record_)) {
    rb->setLinearVelocity(ToBt(velocity) * Freedom(freezePosition_));
    rb->activate(true);
  }
}

Vec3 RigidBody::AngularVelocity() const {
  if (kinematic_) return {};
  if (btRigidBody* rb = DynamicBullet(*this, record_)) return FromBt(rb->getAngularVelocity());
  return angularVelocity_;
}

void RigidBody::SetAngularVelocity(Vec3 angularVelocity) {
  if (!Finite(angularVelocity) || kinematic_) return;
  angularVelocity_ = angularVelocity;
  if (btRigidBody* rb = DynamicBullet(*this, record_)) {
    rb->setAngularVelocity(ToBt(angularVelocity) * Freedom(freezeRotation_));
    rb->activate(true);
  }
}

void RigidBody::AddForce(Vec3 force) {
  btRigidBody* rb = DynamicBullet(*this, record_);
  if (!rb || !Finite(force)) return;
  rb->applyCentralForce(ToBt(force));
  rb->activate(true);
}

void RigidBody::AddImpulse(Vec3 impulse) {
  btRigidBody* rb = DynamicBullet(*this, record_);
  if (!rb || !Finite(impulse)) return;
  rb->applyCentralImpulse(ToBt(impulse));
  rb->activate(true);
}

void RigidBody::AddExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier, ForceMode mode) {
  btRigidBody* rb = DynamicBullet(*this, record_);
  if (!rb || !(radius > 0) || !std::isfinite(force) || !std::isfinite(upwardsModifier) || !Finite(centre)) return;
  const Vec3 position = FromBt(rb->getCenterOfMassPosition());
  const float distance = Distance(position, centre);
  if (!(distance < radius)) return;
  const float magnitude = force * (1 - distance / radius);
  Vec3 direction = (position - (centre - Vec3{0, upwardsModifier, 0})).Normalized();
  if (direction == Vec3{}) direction = Vec3::Up();
  if (mode == ForceMode::Impulse) AddImpulse(direction * magnitude);
  else AddForce(direction * magnitude);
}

bool BallJoint::IsHolding() const { return record_ && static_cast<PhysicsWorld::JointRec*>(record_)->constraint; }

void Collider::Changed() { ++revision_; }

void Collider::SetCenter(Vec3 center) {
  if (!Finite(center)) return;
  center_ = center;
  Changed();
}
void Collider::SetTrigger(bool trigger) {
  trigger_ = trigger;
  Changed();
}
void BoxCollider::SetSize(Vec3 size) {
  if (!Finite(size)) return;
  size_ = size;
  Changed();
}
void SphereCollider::SetRadius(float radius) {
  if (!std::isfinite(radius)) return;
  radius_ = radius;
  Changed();
}
void CapsuleCollider::SetRadius(float radius) {
  if (!std::isfinite(radius)) return;
  radius_ = radius;
  Changed();
}
void CapsuleCollider::SetHeight(float height) {
  if (!std::isfinite(height)) return;
  height_ = height;
  Changed();
}
void CapsuleCollider::SetAxis(CapsuleAxis axis) {
  axis_ = axis;
  Changed();
}

// ---------------------------------------------------------------- registration

void PhysicsModule::RegisterTypes(TypeRegistry& types) {
  types.AddEnumType<CollisionDetectionMode>(
      "CollisionDetectionMode", {{"Discrete", 0}, {"Continuous", 1}, {"ContinuousSpeculative", 2}});
  types.AddEnumType<CapsuleAxis>("CapsuleAxis", {{"X", 0}, {"Y", 1}, {"Z", 2}});
  types.AddRecordType<AxisLocks>("AxisLocks").Field("x", &AxisLocks::x).Field("y", &AxisLocks::y).Field("z", &AxisLocks::z);
  types.AddComponentType<RigidBody>("RigidBody")
      .Runtime([](const RigidBody& b) {
        const Vec3 v = b.Velocity(), w = b.AngularVelocity();
        return nlohmann::ordered_json{{"kinematic", b.IsKinematic()}, {"velocity", {v.x, v.y, v.z}},
                                      {"angularVelocity", {w.x, w.y, w.z}}};
      })
      .Field("mass", &RigidBody::mass_)
      .Field("isKinematic", &RigidBody::kinematic_)
      .Field("useGravity", &RigidBody::gravity_)
      .Field("touchesDynamicBodies", &RigidBody::touchesDynamic_)
      .Field("collisionDetectionMode", &RigidBody::mode_)
      .Property("freezePosition", &RigidBody::FreezePosition, &RigidBody::SetFreezePosition)
      .Property("freezeRotation", &RigidBody::FreezeRotation, &RigidBody::SetFreezeRotation);
  types.AddComponentType<Collider>("Collider").Field("center", &Collider::center_).Field("isTrigger", &Collider::trigger_);
  types.AddComponentType<BoxCollider>("BoxCollider").Base<Collider>().Field("size", static_cast<Vec3 BoxCollider::*>(&BoxCollider::size_));
  types.AddComponentType<SphereCollider>("SphereCollider")
      .Base<Collider>()
      .Field("radius", static_cast<float SphereCollider::*>(&SphereCollider::radius_));
  types.AddComponentType<CapsuleCollider>("CapsuleCollider")
      .Base<Collider>()
      .Field("radius", static_cast<float CapsuleCollider::*>(&CapsuleCollider::radius_))
      .Field("height", static_cast<float CapsuleCollider::*>(&CapsuleCollider::height_))
      .Field("axis", static_cast<CapsuleAxis CapsuleCollider::*>(&CapsuleCollider::axis_));
  types.AddComponentType<BallJoint>("BallJoint")
      .Field("connectedBody", &BallJoint::connectedBody)
      .Field("anchor", &BallJoint::anchor)
      .Field("axis", &BallJoint::axis)
      .Field("swingLimit", &BallJoint::swingLimit)
      .Field("twistLimit", &BallJoint::twistLimit);
}

}  // namespace eng
