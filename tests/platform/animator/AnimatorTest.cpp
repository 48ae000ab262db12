// The animator: controller files and their checks, parameters (defaults, unknown names and wrong
// types ignored), transitions on bools, floats, triggers and exit times, and animation events that
// call operations by name on the components of the animator's entity, including receivers that
// are gone and events that destroy the animator itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/EngineModules.h"
#include "platform/animator/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Entity.h"
#include "platform/data/TypeRegistry.h"
#include "support/EngineFixture.h"

namespace {

using testing_support::kFrame;

// Counts the calls of the operations an animation event may name.
class EventReceiver : public eng::Component {
 public:
  // The frame is recorded before the animator is ended, so the call counts even when it is the
  // last one. Both flags act from inside the event call, while the animator is in the middle of
  // its step.
  void Hit() {
    hits.push_back(GetEngine().FrameCount());
    // This destroys the whole entity, receiver included. The removal waits for the end of the
    // frame, so the rest of this method still runs on a live object.
    if (destroyAnimatorOnHit) GetEngine().Destroy(&GetEntity());
    if (disableAnimatorOnHit) GetEntity().Get<eng::Animator>()->SetEnabled(false);
  }
  void Other() { ++others; }
  std::vector<uint64_t> hits;
  int others = 0;
  bool destroyAnimatorOnHit = false;
  bool disableAnimatorOnHit = false;
};

class AnimatorTest : public testing_support::EngineTest {
 protected:
  // Starts an engine that also knows EventReceiver. Events find an operation by the name
  // registered here, so the strings must match those in the controller files. The empty build list
  // is written only if there is none, which lets a test call this more than once.
  eng::Engine& StartWithReceiver() {
    if (!std::filesystem::exists(data.Dir() / "build_list.json")) data.Write("build_list.json", "{\"scenes\": []}");
    eng::EngineConfig config;
    config.dataDir = data.Dir();
    config.installModules = eng::InstallEngineModules;
    config.registerTypes = [](eng::TypeRegistry& types) {
      // The suite's usual types are registered as well, since this configuration is built by hand.
      testing_support::RegisterSuiteTypes(types);
      types.AddComponentType<EventReceiver>("AnimatorTestReceiver")
          .Operation("Hit", &EventReceiver::Hit)
          .Operation("Other", &EventReceiver::Other);
    };
    engine = std::make_unique<eng::Engine>(config);
    return *engine;
  }
  // Writes the body as an asset file and loads it through the engine, so the engine must be
  // started first. The body is a list of JSON members without outer braces. A function that
  // returns a value cannot use ASSERT, so after a failed load the caller gets null.
  std::shared_ptr<eng::AnimatorController> Controller(const std::string& name, const std::string& body) {
    data.Write("assets/" + name + ".json", R"({"type": "AnimatorController", )" + body + "}");
    std::string error;
    auto controller = engine->Assets().Load<eng::AnimatorController>(name, error);
    EXPECT_TRUE(controller) << error;
    return controller;
  }
  // The controller is attached before the animator has seen a frame. The default name matters: one
  // test looks for the path /Actor in an error message.
  eng::Animator* AnimatorOn(std::shared_ptr<eng::AnimatorController> controller, const std::string& name = "Actor") {
    eng::Entity* e = engine->CreateEntity(name);
    auto* animator = e->AddComponent<eng::Animator>();
    animator->controller = std::move(controller);
    return animator;
  }
};

// Idle <-> Run on the bool Move; any -> Jump on the trigger Jump; Jump -> Idle after one play;
// Run -> Sprint above a speed of 2, back below 1.
const char* kMachine = R"(
  "parameters": [
    {"name": "Move", "type": "Bool"},
    {"name": "Jump", "type": "Trigger"},
    {"name": "Speed", "type": "Float", "defaultFloat": 0.5},
    {"name": "Ready", "type": "Bool", "defaultBool": true}
  ],
  "states": [
    {"name": "Idle", "length": 1, "pose": "Idle"},
    {"name": "Run", "length": 0.5, "pose": "Run"},
    {"name": "Sprint", "length": 0.5, "pose": "Run"},
    {"name": "Jump", "length": 0.5, "loop": false, "pose": "Fly"}
  ],
  "transitions": [
    {"to": "Jump", "conditions": [{"parameter": "Jump", "mode": "Trigger"}]},
    {"from": "Jump", "to": "Idle", "hasExitTime": true, "exitTime": 1},
    {"from": "Idle", "to": "Run", "conditions": [{"parameter": "Move", "mode": "Equals", "value": true}]},
    {"from": "Run", "to": "Idle", "conditions": [{"parameter": "Move", "mode": "Equals", "value": false}]},
    {"from": "Run", "to": "Sprint", "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 2}]},
    {"from": "Sprint", "to": "Run", "conditions": [{"parameter": "Speed", "mode": "Less", "threshold": 1}]}
  ])";

TEST_F(AnimatorTest, ParametersStartAtTheirDefaultsAndUnknownNamesOrWrongTypesAreIgnored) {
  Start();
  eng::Animator* a = AnimatorOn(Controller("Machine", kMachine));
  // Readable before the first frame, from the controller's defaults.
  EXPECT_EQ(a->StateName(), "Idle");
  // Ready has a default in the file; Move names none and so starts false.
  EXPECT_TRUE(a->GetBool("Ready"));
  EXPECT_FALSE(a->GetBool("Move"));
  EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.5f);

  a->SetBool("Move", true);
  a->SetFloat("Speed", 3);
  EXPECT_TRUE(a->GetBool("Move"));
  EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 3);

  // Unknown names, a float set as a bool and a bool set as a float change nothing and log nothing.
  const std::vector<float> before = a->Values();
  // The values are chosen so that a wrong conversion would show: Speed is 3 and Move is true, so
  // writing false or 0 to them through the wrong setter would change the snapshot.
  a->SetBool("Nope", true);
  a->SetFloat("Nope", 1);
  a->SetTrigger("Nope");
  a->ResetTrigger("Nope");
  a->SetBool("Speed", false);
  a->SetFloat("Move", 0);
  // The name and type are right here, but the value is not a number and must be refused. A stored
  // NaN would also fail the comparison below, as NaN never equals itself.
  a->SetFloat("Speed", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(a->Values(), before);
  EXPECT_FALSE(a->GetBool("Nope"));
  EXPECT_FLOAT_EQ(a->GetFloat("Nope"), 0);
  EXPECT_TRUE(log.Errors().empty());

  // Without a controller every call is a no-op.
  eng::Animator* bare = AnimatorOn(nullptr, "Bare");
  // Setting, reading and stepping must all work without a controller; reads then give false and an
  // empty state name.
  bare->SetBool("Move", true);
  bare->SetTrigger("Jump");
  Frames(2);
  EXPECT_FALSE(bare->GetBool("Move"));
  EXPECT_EQ(bare->StateName(), "");
}

TEST_F(AnimatorTest, TransitionsFollowBoolsFloatsTriggersAndExitTimesOnePerFrame) {
  Start();
  eng::Animator* a = AnimatorOn(Controller("Machine", kMachine));
  // With Move false and no trigger set, no condition leading out of Idle is met, so it stays
  // however many frames pass.
  Frames(3);
  EXPECT_EQ(a->StateName(), "Idle");

  a->SetBool("Move", true);
  Frames(1);
  EXPECT_EQ(a->StateName(), "Run");
  EXPECT_EQ(a->Pose(), eng::AnimatorPose::Run);

  // Greater is strict, so 2 against a threshold of 2 does not leave Run, while 2.5 does. Coming
  // back needs a speed below 1, so values between 1 and 2 keep whichever of the two states is
  // current.
  a->SetFloat("Speed", 2);  // not above the threshold
  Frames(1);
  EXPECT_EQ(a->StateName(), "Run");
  a->SetFloat("Speed", 2.5f);
  Frames(1);
  EXPECT_EQ(a->StateName(), "Sprint");
  a->SetFloat("Speed", 0.5f);
  Frames(1);
  EXPECT_EQ(a->StateName(), "Run");

  // A trigger is taken once and consumed; the non-looping Jump leaves after one play (0.5 s).
  a->SetTrigger("Jump");
  // A trigger that is set but not yet taken reads as true; taking the transition clears it.
  EXPECT_TRUE(a->GetBool("Jump"));
  Frames(1);
  EXPECT_EQ(a->StateName(), "Jump");
  EXPECT_FALSE(a->GetBool("Jump"));
  EXPECT_EQ(a->Pose(), eng::AnimatorPose::Fly);
  // Stops two frames short of the clip's end, where the exit time of 1 is not yet reached. The
  // next two frames complete the 0.5 s and lead to Idle.
  Frames(testing_support::FramesIn(0.5) - 2);
  EXPECT_EQ(a->StateName(), "Jump");
  EXPECT_LT(a->NormalizedTime(), 1);
  Frames(2);
  EXPECT_EQ(a->StateName(), "Idle");
  // Idle to Run was already possible when Idle was entered, but it takes a frame of its own
  // because at most one transition is made per frame.
  Frames(1);
  EXPECT_EQ(a->StateName(), "Run");  // Move is still true

  // A reset trigger is not taken.
  a->SetTrigger("Jump");
  // Set and reset happen between two frames, so the animator never sees the trigger while
  // stepping.
  a->ResetTrigger("Jump");
  Frames(1);
  EXPECT_EQ(a->StateName(), "Run");
}

TEST_F(AnimatorTest, ADisabledAnimatorHoldsItsStateAndTimeButKeepsItsParameters) {
  Start();
  eng::Animator* a = AnimatorOn(Controller("Machine", kMachine));
  Frames(6);
  const float t = a->NormalizedTime();
  // Normalized time is seconds divided by the state's length. Idle lasts 1 s, so six frames give
  // six times kFrame.
  EXPECT_NEAR(t, 6 * kFrame, 1e-4);
  a->SetEnabled(false);
  // The value is stored while the animator is disabled, but no transition is made until it runs
  // again; the first enabled frame then moves to Run.
  a->SetBool("Move", true);
  Frames(10);
  EXPECT_EQ(a->StateName(), "Idle");
  EXPECT_FLOAT_EQ(a->NormalizedTime(), t);
  EXPECT_TRUE(a->GetBool("Move"));
  a->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(a->StateName(), "Run");
}

const char* kEvents = R"(
  "parameters": [{"name": "Go", "type": "Bool"}],
  "states": [
    {"name": "Wait", "length": 1},
    {"name": "Swing", "length": 0.5, "loop": true, "events": [
      {"time": 0, "operation": "Other"},
      {"time": 0.25, "operation": "Hit"}
    ]}
  ],
  "transitions": [
    {"from": "Wait", "to": "Swing", "conditions": [{"parameter": "Go", "mode": "Equals", "value": true}]},
    {"from": "Swing", "to": "Wait", "conditions": [{"parameter": "Go", "mode": "Equals", "value": false}]}
  ])";

// Two receivers sit on the same entity, so one event has to reach both and not just the first one
// found.
TEST_F(AnimatorTest, EventsCallTheirOperationOnceEachPassOfTheClipOnEveryComponentThatHasIt) {
  StartWithReceiver();
  eng::Animator* a = AnimatorOn(Controller("Events", kEvents));
  auto* first = a->GetEntity().AddComponent<EventReceiver>();
  auto* second = a->GetEntity().AddComponent<EventReceiver>();
  // Spends one frame in Wait, so that the next frame is the one that enters Swing and the clip
  // begins at a known point.
  Frames(1);
  a->SetBool("Go", true);
  Frames(1);  // enters Swing
  ASSERT_EQ(a->StateName(), "Swing");
  Frames(1);  // the event at time 0 is due on the first step in the state
  EXPECT_EQ(first->others, 1);
  EXPECT_TRUE(first->hits.empty());

  Frames(testing_support::FramesIn(2.0));  // now 2 s and one frame into the 0.5 s looping clip
  // The extra frame carries the clip just past 2.0 s. That is why the event at 0 has a fifth call,
  // while the one at 0.25 would next be due at 2.25 s.
  EXPECT_EQ(first->hits.size(), 4u);   // at 0.25, 0.75, 1.25 and 1.75
  EXPECT_EQ(second->hits.size(), 4u);
  EXPECT_EQ(first->others, 5);  // at 0, 0.5, 1.0, 1.5 and 2.0
  EXPECT_TRUE(log.Errors().empty());

  // Leaving the state stops the events.
  a->SetBool("Go", false);
  // One second is two passes of Swing, so two more hits would be counted if the events went on
  // after the state was left.
  Frames(testing_support::FramesIn(1.0));
  EXPECT_EQ(first->hits.size(), 4u);
}

TEST_F(AnimatorTest, AnEventWhoseReceiverWasDestroyedOrDisabledCallsNothingAndSaysSo) {
  StartWithReceiver();
  eng::Animator* a = AnimatorOn(Controller("Events", kEvents));
  auto* receiver = a->GetEntity().AddComponent<EventReceiver>();
  // Go is set before the first frame, so these frames put the animator into Swing but well short
  // of the event at 0.25 s. The receiver is destroyed before any Hit.
  a->SetBool("Go", true);
  Frames(2);
  engine->Destroy(receiver);
  Frames(1);  // the destroy takes effect at the end of this frame
  // Drops whatever was logged so far, so the errors checked below come from events that found no
  // receiver.
  log.Clear();
  // Half a second is a full pass, so both events fall due. The clip is already past 0, which makes
  // Hit at 0.25 s the first to fail and its error the first in the log.
  Frames(testing_support::FramesIn(0.5));
  EXPECT_EQ(a->StateName(), "Swing");
  ASSERT_FALSE(log.Errors().empty());
  EXPECT_NE(log.Errors()[0].find("'Hit'"), std::string::npos) << log.Errors()[0];
  // The message has to name both the operation and the entity, since many animators may share one
  // controller.
  EXPECT_NE(log.Errors()[0].find("/Actor"), std::string::npos) << log.Errors()[0];

  // A disabled receiver is not called either.
  auto* disabled = a->GetEntity().AddComponent<EventReceiver>();
  // Another receiver is present this time but switched off. One second holds two passes, so it
  // would have had two hits.
  disabled->SetEnabled(false);
  Frames(testing_support::FramesIn(1.0));
  EXPECT_TRUE(disabled->hits.empty());
}

TEST_F(AnimatorTest, AnEventThatDestroysOrDisablesItsAnimatorEndsThatAnimatorsStep) {
  for (const bool destroy : {true, false}) {
    SCOPED_TRACE(destroy ? "destroy" : "disable");
    StartWithReceiver();
    // Each round builds its own engine and writes its own asset name, so neither depends on the
    // other's file.
    eng::Animator* a = AnimatorOn(Controller(destroy ? "EventsA" : "EventsB", kEvents));
    // After the destroying round the raw pointer dangles; the Ref can still be asked whether the
    // animator exists.
    const eng::Ref<eng::Animator> ref(a);
    auto* receiver = a->GetEntity().AddComponent<EventReceiver>();
    receiver->destroyAnimatorOnHit = destroy;
    receiver->disableAnimatorOnHit = !destroy;
    a->SetBool("Go", true);
    // Long enough for several hits if the animator kept running, so the single hit below shows
    // that the first one ended it.
    Frames(testing_support::FramesIn(2.0));
    // The receiver belonged to the destroyed entity, so its hit count can be read only in the
    // other round.
    if (destroy) {
      EXPECT_FALSE(ref);
    } else {
      ASSERT_TRUE(ref);
      EXPECT_FALSE(ref->Enabled());
      EXPECT_EQ(receiver->hits.size(), 1u);
    }
    // Assigning a new engine would construct it before the old one is gone. Resetting here keeps
    // the two from existing at the same time.
    engine.reset();
  }
}

TEST_F(AnimatorTest, AHugeStepFiresALoopingEventABoundedNumberOfTimesAndTheClipKeepsCounting) {
  StartWithReceiver();
  eng::Animator* a = AnimatorOn(Controller("Events", kEvents));
  auto* receiver = a->GetEntity().AddComponent<EventReceiver>();
  a->SetBool("Go", true);
  Frames(2);
  // A step of 1000 s covers 2000 passes of the 0.5 s clip. Calling Hit for each would mean about
  // 2000 calls; the test accepts between 1 and 8.
  engine->Step(1000.0f);
  EXPECT_GE(receiver->hits.size(), 1u);
  EXPECT_LE(receiver->hits.size(), 8u);
  // The passes skipped still count, and the clip keeps its precision afterwards: one more second
  // is two more passes, two more hits.
  EXPECT_NEAR(a->NormalizedTime(), 2000 + kFrame / 0.5f, 1e-2);
  const size_t before = receiver->hits.size();
  Frames(testing_support::FramesIn(1.0));
  EXPECT_EQ(receiver->hits.size(), before + 2);
  // Normalized time counts whole passes too: 2000 from the huge step, 2 from the last second, and
  // the part of a pass from the single frame spent in Swing before it.
  EXPECT_NEAR(a->NormalizedTime(), 2002 + kFrame / 0.5f, 1e-2);
}

TEST_F(AnimatorTest, ControllerFilesThatCannotWorkAreRefusedWithTheReason) {
  Start();
  struct Case {
    const char* body;
    const char* reason;
  };
  // Each row is a controller body with one thing wrong and a piece of the message that must
  // explain it. Only a fragment is compared, so the rest of the wording may change.
  const Case cases[] = {
      {R"("states": [])", "at least one state"},
      {R"("states": [{"name": "A", "length": 0}])", "length must be above 0"},
      {R"("states": [{"name": "A"}, {"name": "A"}])", "declared twice"},
      {R"("states": [{"name": "A"}], "transitions": [{"to": "B"}])", "'B' is not a state"},
      {R"("states": [{"name": "A"}], "transitions": [{"to": "A", "conditions": [{"parameter": "X"}]}])",
       "unknown parameter 'X'"},
      {R"("parameters": [{"name": "F", "type": "Float"}], "states": [{"name": "A"}],
          "transitions": [{"to": "A", "conditions": [{"parameter": "F", "mode": "Trigger"}]}])",
       "does not fit"},
      {R"("states": [{"name": "A", "length": 1, "events": [{"time": 2, "operation": "Hit"}]}])", "outside the clip"},
      {R"("states": [{"name": "A", "pose": "Swim"}])", "Swim"},
      {R"("states": [{"name": "A"}], "defaultState": "B")", "defaultState 'B'"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // A fresh name for each row keeps one case from meeting an asset loaded for another, and lets
    // the check below see that the message names the right file.
    const std::string name = "Bad" + std::to_string(n++);
    data.Write("assets/" + name + ".json", R"({"type": "AnimatorController", )" + std::string(c.body) + "}");
    std::string error;
    EXPECT_FALSE(engine->Assets().Load<eng::AnimatorController>(name, error));
    EXPECT_NE(error.find(name + ".json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// The controllers the game's scenes use define the parameters the game sets.
TEST_F(AnimatorTest, TheGamesControllersDefineTheParametersTheGameSets) {
  Start();
  // A second store reads the game's own data folder, while the fixture's engine uses a temporary
  // one. It borrows the engine's type registry, so the engine must be started first and outlive
  // the store.
  eng::AssetStore store(testing_support::GameDataDir(), engine->Types());
  struct Case {
    const char* controller;
    std::vector<std::pair<std::string, eng::AnimatorParameterType>> parameters;
  };
  using T = eng::AnimatorParameterType;
  // These rows are the contract between the game code and its data. Animators ignore unknown names
  // and wrong types without logging, so a renamed parameter would otherwise go unnoticed.
  const Case cases[] = {
      {"SoldierAnimator",
       {{"Move", T::Bool}, {"Idle", T::Bool}, {"Attack", T::Bool}, {"Fly", T::Bool}, {"Dance", T::Bool},
        {"Die", T::Trigger}, {"WalkSpeed", T::Float}}},
      {"CrowdRootAnimator", {{"Move", T::Bool}, {"Idle", T::Bool}}},
      {"BossAnimator", {{"Attack", T::Bool}, {"Dead", T::Bool}}},
      {"CursorAnimator", {{"Active", T::Trigger}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.controller);
    std::string error;
    auto controller = store.Load<eng::AnimatorController>(c.controller, error);
    ASSERT_TRUE(controller) << error;
    for (const auto& [name, type] : c.parameters) {
      const int i = controller->ParameterIndex(name);
      // An ASSERT, because the index is used on the next line and a negative one must not reach
      // the vector.
      ASSERT_GE(i, 0) << name;
      EXPECT_EQ(controller->parameters[i].type, type) << name;
    }
  }
  std::string error;
  auto boss = store.Load<eng::AnimatorController>("BossAnimator", error);
  ASSERT_TRUE(boss);
  const auto& attack = boss->states[boss->StateIndex("Attack")];
  std::vector<std::string> events;
  for (const auto& e : attack.events) events.push_back(e.operation);
  // The vectors are compared in order, so swapping the two events in the file fails the test as
  // well as renaming one.
  EXPECT_EQ(events, (std::vector<std::string>{"SetRotationNextSoldier", "ExplodeSoldiers"}));
}

// Uses the controller the game ships and checks poses instead of state names, so states may be
// renamed as long as the soldier looks the same.
TEST_F(AnimatorTest, TheSoldierRunsFliesAndDancesAsItsBoolsSay) {
  Start();
  std::string error;
  eng::AssetStore store(testing_support::GameDataDir(), engine->Types());
  auto controller = store.Load<eng::AnimatorController>("SoldierAnimator", error);
  ASSERT_TRUE(controller) << error;
  eng::Animator* a = AnimatorOn(controller);
  Frames(1);
  EXPECT_EQ(a->Pose(), eng::AnimatorPose::Idle);
  a->SetBool("Move", true);
  Frames(1);
  EXPECT_EQ(a->Pose(), eng::AnimatorPose::Run);
  // Move stays true from here on, so this also checks that flying wins over running.
  a->SetBool("Fly", true);
  Frames(1);
  EXPECT_EQ(a->Pose(), eng::AnimatorPose::Fly);
  // Both changes fall before the same frame, and the pose must go from Fly to Dance within it.
  // Move is still true, so a stop in Run on the way would be caught.
  a->SetBool("Fly", false);
  a->SetBool("Dance", true);
  Frames(1);
  EXPECT_EQ(a->Pose(), eng::AnimatorPose::Dance);
}

}  // namespace
