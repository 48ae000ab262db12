// The crowd's contact relays and gems: what a trigger or collision begin reaches, where the
// listener may sit, and a gem that counts once, hides, stops at the int maximum and cleans up its
// pickup effect.
#include <gtest/gtest.h>

#include <climits>

#include "game/core/EventManager.h"
#include "game/core/PlayerPrefKeys.h"
#include "game/crowd/Collectables.h"
#include "game/crowd/PhysicsListeners.h"
#include "platform/data/TypeRegistry.h"
#include "platform/particles/ParticleEffect.h"
#include "platform/physics/PhysicsModule.h"
#include "platform/services/Preferences.h"
#include "support/GameFixture.h"

namespace crowd_test {
namespace {

using eng::Vec3;

// Moves an entity that carries both a relay and a collector into boxes placed near z 0 and checks
// what each contact begin reaches. The fixture parks it at z -5, short of them, and RunTo then
// jumps it to a place and steps one frame. Gate records the entities it is handed, while Gem
// builds a trigger box whose fields are set through the type registry. Each test steps a frame
// between building its volumes and the first move.
class Gate : public eng::Component, public game::ITriggerEnter<eng::Entity&>, public game::ICollisionEnter<eng::Entity&> {
 public:
  std::vector<eng::Entity*> triggers, collisions;
  void TriggerEnter(eng::Entity& other) override { triggers.push_back(&other); }
  void CollisionEnter(eng::Entity& other) override { collisions.push_back(&other); }
};

class ContactsTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    data.Write("templates/Burst.json", R"({"entity": {"name": "Burst", "components": [{"type": "ParticleEffect", "duration": 0.5}]}})");
    data.Write("templates/Plain.json", R"({"entity": {"name": "Plain"}})");
    Start();
    // One test makes the body dynamic, and with gravity on it would fall away from where RunTo put
    // it.
    engine->GetModule<eng::PhysicsModule>().SetGravity({0, 0, 0});
    crowd = engine->CreateEntity("Crowd");
    crowd->GetTransform().SetPosition({0, 0, -5});
    body = crowd->AddComponent<eng::RigidBody>();
    body->SetKinematic(true);
    crowd->AddComponent<eng::BoxCollider>();
    relay = crowd->AddComponent<game::PlayerPhysicsListener>();
    collector = crowd->AddComponent<game::Collector>();
  }
  eng::Entity* Volume(const std::string& name, Vec3 at, bool trigger) {
    eng::Entity* e = engine->CreateEntity(name);
    e->GetTransform().SetPosition(at);
    e->AddComponent<eng::BoxCollider>()->SetTrigger(trigger);
    return e;
  }
  game::CollectableBase* Gem(Vec3 at, bool count, const std::string& effect = "") {
    eng::Entity* e = Volume("Gem", at, true);
    auto* gem = e->AddComponent<game::CollectableBase>();
    const eng::ClassInfo* info = engine->Types().Find("CollectableBase");
    // A flag and a template name are all that is applied here, so the context needs just the asset
    // loader; the entity resolver and the other slots stay null.
    eng::ReadContext ctx{nullptr, [this](std::type_index t, std::string_view n, std::string& err) {
                           return engine->Assets().Load(t, n, err);
                         }, nullptr, nullptr};
    info->FindField("uiCollectEffect")->apply(gem, count, ctx);
    if (!effect.empty()) info->FindField("CollectEffectTemplate")->apply(gem, effect, ctx);
    return gem;
  }
  // Tests read their results right after this call, so the single frame has to be enough for
  // physics to notice the new position and report the begin.
  void RunTo(Vec3 at) {
    crowd->GetTransform().SetPosition(at);
    Frames(1);
  }

  eng::Entity* crowd = nullptr;
  eng::RigidBody* body = nullptr;
  game::PlayerPhysicsListener* relay = nullptr;
  game::Collector* collector = nullptr;
};

TEST_F(ContactsTest, EnteringATriggerCallsItsListenerOncePerContactBeginWithTheRelaysEntity) {
  Gate* gate = Volume("Gate", {0, 0, 0}, true)->AddComponent<Gate>();
  Frames(1);
  RunTo({0, 0, 0});
  // Resting inside the trigger for five more frames must add no further call.
  Frames(5);
  ASSERT_EQ(gate->triggers.size(), 1u);
  EXPECT_EQ(gate->triggers[0], crowd);
  // Stepping out ends the contact, so coming back is a second begin and the total goes from 1 to
  // 2.
  RunTo({0, 0, 5});
  RunTo({0, 0, 0});
  EXPECT_EQ(gate->triggers.size(), 2u);
  EXPECT_TRUE(gate->collisions.empty());
}

TEST_F(ContactsTest, AListenerOnAChildOfTheTouchedEntityIsNotRelayed) {
  eng::Entity* gate = Volume("Gate", {0, 0, 0}, true);
  // The box is on the parent and the listener one level below it, so a relay that searched
  // descendants would fail here.
  Gate* child = engine->CreateEntity("Child", gate)->AddComponent<Gate>();
  Frames(1);
  RunTo({0, 0, 0});
  EXPECT_TRUE(child->triggers.empty());
}

TEST_F(ContactsTest, TouchingASolidBodyReachesItsCollisionListener) {
  // The wall has a collider but no body of its own, so the crowd's body is made dynamic for the
  // two to collide.
  body->SetKinematic(false);
  Gate* wall = Volume("Wall", {0, 0, 0.5f}, false)->AddComponent<Gate>();
  Frames(1);
  RunTo({0, 0, -0.4f});
  ASSERT_EQ(wall->collisions.size(), 1u);
  EXPECT_EQ(wall->collisions[0], crowd);
  EXPECT_TRUE(wall->triggers.empty());
}

TEST_F(ContactsTest, AGemCountsOnceAnnouncesItsPlaceAndHides) {
  testing_support::EventRecorder events;
  game::CollectableBase* gem = Gem({1, 0.5f, 0}, true);
  Frames(1);
  RunTo({1, 0.5f, 0});
  // Leaving and coming back offers the gem a second begin, which must not raise the count past 1.
  RunTo({1, 0.5f, 5});
  RunTo({1, 0.5f, 0});
  EXPECT_EQ(engine->Prefs().GetInt(game::PlayerPrefKeys::Coin), 1);
  ASSERT_EQ(events.Count("EventManager.OnGemCollected"), 1);
  // 1, 0.5 and 0 are exact in binary, so the JSON values can be compared without a tolerance.
  EXPECT_EQ(events.First("EventManager.OnGemCollected")->args["position"], nlohmann::ordered_json({1.0, 0.5, 0.0}));
  EXPECT_TRUE(gem->IsCollected());
  EXPECT_FALSE(gem->GetEntity().ActiveSelf());
}

TEST_F(ContactsTest, AGemWithoutTheCountFlagOnlyPlaysItsEffect) {
  testing_support::EventRecorder events;
  Gem({0, 0, 0}, false, "Burst");
  Frames(1);
  RunTo({0, 0, 0});
  EXPECT_EQ(engine->Prefs().GetInt(game::PlayerPrefKeys::Coin), 0);
  EXPECT_EQ(events.Count("EventManager.OnGemCollected"), 0);
  auto* burst = engine->FindFirstOfType<eng::ParticleEffect>();
  ASSERT_TRUE(burst);
  // Burst.json names no stop action, yet the spawned copy must have Destroy, or the half-second
  // burst would still be found after the second stepped below.
  EXPECT_EQ(burst->stopAction, eng::ParticleStopAction::Destroy);
  Seconds(1);
  EXPECT_FALSE(engine->FindFirstOfType<eng::ParticleEffect>());  // gone with its play
}

TEST_F(ContactsTest, TheStoredCountStopsAtTheIntMaximum) {
  // One more than INT_MAX would overflow a signed int, so the pickup must leave the stored value
  // as it is.
  engine->Prefs().SetInt(game::PlayerPrefKeys::Coin, INT_MAX);
  Gem({0, 0, 0}, true);
  Frames(1);
  RunTo({0, 0, 0});
  EXPECT_EQ(engine->Prefs().GetInt(game::PlayerPrefKeys::Coin), INT_MAX);
}

TEST_F(ContactsTest, AnEffectWithoutParticlesIsDestroyedAfterAFixedTime) {
  Gem({0, 0, 0}, false, "Plain");
  Frames(1);
  RunTo({0, 0, 0});
  ASSERT_TRUE(Find("/Plain"));
  // The two waits bracket the lifetime: the first ends 0.1 s before it, the second 0.1 s after it.
  Seconds(game::CollectableBase::kEffectLifetime - 0.1);
  EXPECT_TRUE(Find("/Plain"));
  Seconds(0.2);
  EXPECT_FALSE(Find("/Plain"));
}

TEST_F(ContactsTest, ACollectorFindsACollectableOnAChildOfWhatItTouched) {
  eng::Entity* holder = Volume("Holder", {0, 0, 0}, true);
  eng::Entity* child = engine->CreateEntity("Gem", holder);
  // The gem's entity has no collider, so the touch is on the holder and the collector must search
  // downwards, unlike the relay.
  auto* gem = child->AddComponent<game::CollectableBase>();
  Frames(1);
  RunTo({0, 0, 0});
  EXPECT_TRUE(gem->IsCollected());
}

}  // namespace
}  // namespace crowd_test
