// Test support for the physics module: a contact receiver that notes every hook it hears in one
// shared journal (and can run an action from inside a hook), builders for bodies and colliders, and
// a fixture over a fresh engine with its physics module at hand.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/physics/Bodies.h"
#include "platform/physics/PhysicsModule.h"
#include "support/EngineFixture.h"

namespace physics_test {

// Every hook heard, in order: "<frame> <own entity> <trigger|collision> <enter|stay|exit> <other entity>".
inline std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

// Notes its entity's contact hooks; `action` runs inside each hook after the note.
class ContactNotes : public eng::Component, public eng::ContactReceiver {
 public:
  bool withStays = false;  // stays are noted only when asked, to keep journals short
  std::function<void(const std::string& what, eng::Collider& other)> action;
  std::vector<eng::Collision> collisions;  // every collision hook's argument

  void OnTriggerEnter(eng::Collider& other) override { Note("trigger enter", other); }
  void OnTriggerStay(eng::Collider& other) override { Note("trigger stay", other); }
  void OnTriggerExit(eng::Collider& other) override { Note("trigger exit", other); }
  void OnCollisionEnter(const eng::Collision& c) override { NoteCollision("collision enter", c); }
  void OnCollisionStay(const eng::Collision& c) override { NoteCollision("collision stay", c); }
  void OnCollisionExit(const eng::Collision& c) override { NoteCollision("collision exit", c); }

 private:
  void NoteCollision(const std::string& what, const eng::Collision& c) {
    collisions.push_back(c);
    Note(what, *c.collider);
  }
  void Note(const std::string& what, eng::Collider& other) {
    if (withStays || what.find("stay") == std::string::npos)
      Journal().push_back(std::to_string(GetEngine().FrameCount()) + " " + GetEntity().Name() + " " + what + " " +
                          other.GetEntity().Name());
    if (action) action(what, other);
  }
};

enum class BodyKind { None, Kinematic, Dynamic };

class PhysicsTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    Journal().clear();
    Start();
    physics = &engine->GetModule<eng::PhysicsModule>();
  }

  eng::Entity* Make(const std::string& name, eng::Vec3 position, eng::Entity* parent = nullptr) {
    eng::Entity* e = engine->CreateEntity(name, parent);
    e->GetTransform().SetLocalPosition(position);
    return e;
  }
  // Adds a body of the given kind (or none) and the notes receiver.
  static eng::RigidBody* Equip(eng::Entity* e, BodyKind kind) {
    e->AddComponent<ContactNotes>();
    if (kind == BodyKind::None) return nullptr;
    auto* body = e->AddComponent<eng::RigidBody>();
    body->SetKinematic(kind == BodyKind::Kinematic);
    return body;
  }
  eng::Entity* Ball(const std::string& name, eng::Vec3 position, float radius, BodyKind kind, bool trigger = false) {
    eng::Entity* e = Make(name, position);
    auto* sphere = e->AddComponent<eng::SphereCollider>();
    sphere->SetRadius(radius);
    sphere->SetTrigger(trigger);
    Equip(e, kind);
    return e;
  }
  eng::Entity* Block(const std::string& name, eng::Vec3 position, eng::Vec3 size, BodyKind kind, bool trigger = false) {
    eng::Entity* e = Make(name, position);
    auto* box = e->AddComponent<eng::BoxCollider>();
    box->SetSize(size);
    box->SetTrigger(trigger);
    Equip(e, kind);
    return e;
  }
  // A wide static floor whose top is at y = 0.
  eng::Entity* Floor() { return Block("Floor", {0, -0.5f, 0}, {40, 1, 40}, BodyKind::None); }

  static eng::RigidBody* BodyOf(eng::Entity* e) { return e->Get<eng::RigidBody>(); }
  static ContactNotes* NotesOf(eng::Entity* e) { return e->Get<ContactNotes>(); }

  eng::PhysicsModule* physics = nullptr;
};

}  // namespace physics_test
