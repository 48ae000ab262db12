// The sphere overlap query (order, the trigger flag, what is in the world), the physics fields a
// scene file sets (and a clear error for a bad one), and repeatability: the same scene run twice
// gives the same trace of placements and events, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/physics/PhysicsTestSupport.h"
#include "platform/services/Random.h"

namespace physics_test {
namespace {

using eng::Vec3;

std::vector<std::string> Names(const std::vector<eng::Collider*>& colliders) {
  std::vector<std::string> names;
  for (const eng::Collider* c : colliders) names.push_back(c->GetEntity().Name());
  return names;
}

TEST_F(PhysicsTest, SphereOverlapListsCollidersInTheOrderTheyJoinedTheWorldAndLeavesTriggersOutUnlessAsked) {
  physics->SetGravity({0, 0, 0});
  // Made far-to-near so that the order by distance differs from the order of joining.
  Ball("Far", {1.4f, 0, 0}, 0.5f, BodyKind::Dynamic);
  Block("Zone", {0, 0, 1}, {1, 1, 1}, BodyKind::None, true);
  Block("Crate", {-1, 0, 0}, {1, 1, 1}, BodyKind::None);
  Ball("Near", {0, 0, 0}, 0.5f, BodyKind::Kinematic);
  Ball("Off", {0.2f, 0, 0}, 0.5f, BodyKind::None)->Get<eng::SphereCollider>()->SetEnabled(false);
  Ball("Outside", {5, 0, 0}, 0.5f, BodyKind::Dynamic);
  eng::Entity* cart = Make("Cart", {0, -1, 0});
  cart->AddComponent<eng::RigidBody>()->SetKinematic(true);
  Make("Wheel", {0, 0, 0}, cart)->AddComponent<eng::SphereCollider>()->SetRadius(0.3f);
  Make("Roof", {0, 3, 0}, cart)->AddComponent<eng::SphereCollider>()->SetRadius(0.3f);

  // Before any step: new colliders and placements count at once.
  EXPECT_EQ(Names(physics->OverlapSphere({0, 0, 0}, 1)), (std::vector<std::string>{"Far", "Crate", "Near", "Wheel"}));
  EXPECT_EQ(Names(physics->OverlapSphere({0, 0, 0}, 1, true)),
            (std::vector<std::string>{"Far", "Zone", "Crate", "Near", "Wheel"}));
  // A child collider of a body is found on its own; moving the body moves it.
  cart->GetTransform().SetPosition({0, -3, 0});
  EXPECT_EQ(Names(physics->OverlapSphere({0, 0, 0}, 1)), (std::vector<std::string>{"Far", "Crate", "Near", "Roof"}));
  Frames(1);
  EXPECT_EQ(Names(physics->OverlapSphere({0, 0, 0}, 1)), (std::vector<std::string>{"Far", "Crate", "Near", "Roof"}));
  // Nothing for a radius that cannot hold anything.
  EXPECT_TRUE(physics->OverlapSphere({0, 0, 0}, 0).empty());
  EXPECT_TRUE(physics->OverlapSphere({0, 0, 0}, -1).empty());
}

// ---------------------------------------------------------------- fields from data

TEST_F(PhysicsTest, ASceneFileSetsBodyAndColliderFieldsAndABadDetectionModeIsAnErrorNamingTheField) {
  data.WriteBuildList({"Arena", "Bad"});
  data.WriteScene("Arena", R"({"entities": [{"name": "Runner", "position": [0, 4, 0], "components": [
      {"type": "RigidBody", "mass": 3, "isKinematic": true, "useGravity": false,
       "collisionDetectionMode": "ContinuousSpeculative"},
      {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.3, "height": 1.8, "axis": "Z", "isTrigger": true},
      {"type": "BoxCollider", "size": [2, 1, 0.5], "enabled": false},
      {"type": "SphereCollider", "radius": 0.25}]}]})");
  data.WriteScene("Bad", R"({"entities": [{"name": "Broken", "components": [
      {"type": "RigidBody", "collisionDetectionMode": "Fast"}]}]})");
  engine.reset();
  Start();
  physics = &engine->GetModule<eng::PhysicsModule>();
  engine->LoadSceneAdditive("Arena");
  Frames(1);
  eng::Entity* runner = Find("/Runner");
  ASSERT_NE(runner, nullptr);
  auto* body = runner->Get<eng::RigidBody>();
  EXPECT_EQ(body->Mass(), 3);
  EXPECT_TRUE(body->IsKinematic());
  EXPECT_FALSE(body->UseGravity());
  EXPECT_EQ(body->DetectionMode(), eng::CollisionDetectionMode::ContinuousSpeculative);
  auto* capsule = runner->Get<eng::CapsuleCollider>();
  EXPECT_EQ(capsule->Center(), (Vec3{0, 0.9f, 0}));
  EXPECT_EQ(capsule->Radius(), 0.3f);
  EXPECT_EQ(capsule->Height(), 1.8f);
  EXPECT_EQ(capsule->Axis(), eng::CapsuleAxis::Z);
  EXPECT_TRUE(capsule->IsTrigger());
  EXPECT_EQ(runner->Get<eng::BoxCollider>()->Size(), (Vec3{2, 1, 0.5f}));
  EXPECT_FALSE(runner->Get<eng::BoxCollider>()->InWorld());
  EXPECT_EQ(runner->Get<eng::SphereCollider>()->Radius(), 0.25f);
  // The capsule lies along z, 0.9 above the entity: a point 0.8 ahead of its middle is inside it.
  EXPECT_EQ(Names(physics->OverlapSphere({0, 4.9f, 0.8f}, 0.05f, true)), std::vector<std::string>{"Runner"});
  EXPECT_TRUE(physics->OverlapSphere({0, 4.9f, 0.8f}, 0.05f).empty());

  engine->LoadSceneAdditive("Bad");
  Frames(1);
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("collisionDetectionMode"), std::string::npos) << log.Errors()[0];
  EXPECT_NE(log.Errors()[0].find("/Broken"), std::string::npos) << log.Errors()[0];
  EXPECT_EQ(Find("/Broken"), nullptr);
}

// ---------------------------------------------------------------- repeatability

std::string Hex(float f) {
  char text[32];
  std::snprintf(text, sizeof text, "%a", static_cast<double>(f));
  return text;
}

// A pile of capsules dropped on a floor through two triggers, one of them moved by the test, an
// explosion under the pile after half a second; the trace holds every placement after every frame
// and every event.
std::string RunPile(const std::filesystem::path& dataDir) {
  Journal().clear();
  auto engine = testing_support::MakeEngine(dataDir);
  eng::Entity* floor = engine->CreateEntity("Floor");
  floor->GetTransform().SetLocalPosition({0, -0.5f, 0});
  floor->AddComponent<eng::BoxCollider>()->SetSize({20, 1, 20});
  floor->AddComponent<ContactNotes>();
  eng::Entity* zones[2];
  for (int i = 0; i < 2; ++i) {
    zones[i] = engine->CreateEntity("Zone" + std::to_string(i));
    zones[i]->GetTransform().SetLocalPosition({i * 2.0f - 1, 1, 0});
    auto* box = zones[i]->AddComponent<eng::BoxCollider>();
    box->SetSize({1.5f, 1, 3});
    box->SetTrigger(true);
    zones[i]->AddComponent<ContactNotes>();
  }
  std::vector<eng::Entity*> capsules;
  for (int i = 0; i < 24; ++i) {
    eng::Entity* e = engine->CreateEntity("Capsule" + std::to_string(i));
    const float x = engine->Rng().Range(-150, 150) / 100.0f;
    const float z = engine->Rng().Range(-150, 150) / 100.0f;
    e->GetTransform().SetLocalPosition({x, 2.0f + i * 0.7f, z});
    e->GetTransform().SetLocalRotation(eng::Quat::FromEuler({0, i * 15.0f, i * 7.0f}));
    auto* capsule = e->AddComponent<eng::CapsuleCollider>();
    capsule->SetRadius(0.25f);
    capsule->SetHeight(1);
    capsule->SetCenter({0, 0.1f, 0});
    e->AddComponent<eng::RigidBody>();
    e->AddComponent<ContactNotes>();
    capsules.push_back(e);
  }
  std::string trace;
  for (int frame = 1; frame <= 180; ++frame) {
    if (frame == 30)
      for (eng::Entity* e : capsules) e->Get<eng::RigidBody>()->AddExplosionForce(40, {0, 0, 0}, 6, 1, eng::ForceMode::Impulse);
    zones[1]->GetTransform().SetPosition({1, 1, -2 + frame * 0.02f});
    engine->Step(testing_support::kFrame);
    for (eng::Entity* e : capsules) {
      const Vec3 p = e->GetTransform().Position();
      const eng::Quat q = e->GetTransform().Rotation();
      trace += Hex(p.x) + " " + Hex(p.y) + " " + Hex(p.z) + " " + Hex(q.x) + " " + Hex(q.y) + " " + Hex(q.z) + " " +
               Hex(q.w) + "\n";
    }
  }
  for (const std::string& line : Journal()) trace += line + "\n";
  return trace;
}

TEST_F(PhysicsTest, TheSameSceneRunTwiceGivesTheSameTraceByteForByte) {
  engine.reset();
  const std::string first = RunPile(data.Dir());
  const std::string second = RunPile(data.Dir());
  EXPECT_NE(first.find("trigger enter"), std::string::npos);
  EXPECT_NE(first.find("collision enter"), std::string::npos);
  EXPECT_NE(first.find("trigger exit"), std::string::npos);
  EXPECT_TRUE(first == second) << "the two runs differ";
}


// A crowd as the game builds it: a kinematic root body carrying soldiers' capsules (parts of its
// compound) through a formation entity, and a trigger below one soldier (a volume of its own).
// Nothing but physics reads any placement: after each change, the colliders answer the sphere
// query where their entities now are, and no longer where they were.
TEST_F(PhysicsTest, CollidersBelowAMovedCrowdRootAreWhereTheirEntitiesAreThoughNobodyReadThem) {
  physics->SetGravity({0, 0, 0});
  eng::Entity* root = Make("Root", {0, 0, 0});
  root->AddComponent<eng::RigidBody>()->SetKinematic(true);
  eng::Entity* formation = Make("Formation", {0, 0, 0}, root);
  eng::Entity* soldier = Make("Soldier", {1, 0, 0}, formation);
  soldier->AddComponent<eng::SphereCollider>()->SetRadius(0.25f);
  eng::Entity* other = Make("Other", {0, 0, -1}, formation);
  other->AddComponent<eng::SphereCollider>()->SetRadius(0.25f);
  eng::Entity* zone = Make("Zone", {0, 0, 0}, soldier);
  auto* trigger = zone->AddComponent<eng::SphereCollider>();
  trigger->SetRadius(0.1f);
  trigger->SetTrigger(true);
  auto at = [&](Vec3 p) { return Names(physics->OverlapSphere(p, 0.05f, true)); };
  using Names_ = std::vector<std::string>;
  Frames(1);
  EXPECT_EQ(at({1, 0, 0}), (Names_{"Soldier", "Zone"}));

  struct Change {
    const char* what;
    std::function<void()> change;
    Vec3 soldierAt;
  };
  const std::vector<Change> changes = {
      {"root moved", [&] { root->GetTransform().SetLocalPosition({0, 0, 10}); }, {1, 0, 10}},
      {"root moved twice in a frame", [&] {
         root->GetTransform().SetLocalPosition({0, 0, 20});
         root->GetTransform().SetLocalPosition({0, 0, 30});
       }, {1, 0, 30}},
      {"formation moved", [&] { formation->GetTransform().SetLocalPosition({0, 2, 0}); }, {1, 2, 30}},
      {"formation and root moved", [&] {
         formation->GetTransform().SetLocalPosition({0, 3, 0});
         root->GetTransform().SetLocalPosition({0, 0, 40});
       }, {1, 3, 40}},
      {"root turned", [&] { root->GetTransform().SetLocalRotation(eng::Quat::FromEuler({0, 180, 0})); }, {-1, 3, 40}},
      // A turned and a scaled level between the part and its body.
      {"formation turned", [&] { formation->GetTransform().SetLocalRotation(eng::Quat::FromEuler({0, 90, 0})); },
       eng::Vec3{0, 0, 40} + eng::Quat::FromEuler({0, 180, 0}) * (eng::Vec3{0, 3, 0} + eng::Quat::FromEuler({0, 90, 0}) * eng::Vec3{1, 0, 0})},
      {"formation scaled", [&] { formation->GetTransform().SetLocalScale({2, 2, 2}); },
       eng::Vec3{0, 0, 40} + eng::Quat::FromEuler({0, 180, 0}) * (eng::Vec3{0, 3, 0} + eng::Quat::FromEuler({0, 90, 0}) * eng::Vec3{2, 0, 0})},
  };
  Vec3 was{1, 0, 0};
  for (const Change& c : changes) {
    c.change();
    Frames(1);
    EXPECT_EQ(at(c.soldierAt), (Names_{"Soldier", "Zone"})) << c.what;
    EXPECT_EQ(at(was), Names_{}) << c.what;
    was = c.soldierAt;
  }
  // The scaled formation's soldier is twice its size (0.5), its trigger too (0.2).
  EXPECT_EQ(at(was + eng::Vec3{0, 0.4f, 0}), Names_{"Soldier"});
  // Without any step: the query itself brings the world up to date.
  root->GetTransform().SetLocalPosition({0, 0, 50});
  EXPECT_EQ(at(was + eng::Vec3{0, 0, 10}), (Names_{"Soldier", "Zone"}));
}

}  // namespace
}  // namespace physics_test
