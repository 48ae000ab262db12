// Timed sequences and delayed calls: the frame a wait of some seconds ends in under fixed 1/60 s
// frames, waiting on a scene operation and on another sequence, sequences ending with their owner
// (their locals destroyed with them), a sequence acting on its own owner, and when delayed calls
// fire, how often, and which changes to their owner they outlive.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "platform/data/TypeRegistry.h"

using namespace core_testing;
using testing_support::kFrame;

namespace {

// ---------------------------------------------------------------- sequences the tests run

// Notes "<tag> begin", then waits each of `waits` in turn, noting "<tag> woke" after each.
eng::Sequence WaitInTurn(Lines& events, int& live, std::string tag, std::vector<float> waits) {
  FrameGuard guard(live);
  events.push_back(At(tag + " begin"));
  for (float seconds : waits) {
    co_await eng::WaitSeconds{seconds};
    events.push_back(At(tag + " woke"));
  }
}

// Wakes every frame until it is stopped, counting the times it woke.
eng::Sequence TickForever(int& live, int& ticks) {
  FrameGuard guard(live);
  for (;;) {
    co_await eng::WaitSeconds{0};
    ++ticks;
  }
}

// Notes "<tag> begin", waits for `other` to be over and notes "<tag> woke".
eng::Sequence AwaitSequence(Lines& events, int& live, std::string tag, eng::SequenceRef other) {
  FrameGuard guard(live);
  events.push_back(At(tag + " begin"));
  co_await other;
  events.push_back(At(tag + " woke"));
}

// Starts a child sequence on `owner` that waits `seconds`, then waits for the child.
eng::Sequence StartChildAndAwait(Lines& events, int& live, Recorder& owner, float seconds) {
  FrameGuard guard(live);
  events.push_back(At("A begin"));
  const eng::SequenceRef child = owner.StartSequence(WaitInTurn(events, live, "B", {seconds}));
  events.push_back(At(child.IsRunning() ? "A started B" : "A could not start B"));
  co_await child;
  events.push_back(At("A woke"));
}

// Asks for a scene operation, waits for it and notes how it ended.
eng::Sequence AwaitOperation(Lines& events, int& live, std::function<eng::AsyncOp()> ask) {
  FrameGuard guard(live);
  events.push_back(At("begin"));
  const eng::AsyncOp op = ask();
  co_await op;
  events.push_back(At(op.Failed() ? "failed" : "done"));
}

// Acts on its own owner (at once, or after a first wait), notes that it went on, then waits again.
eng::Sequence ActOnItself(Lines& events, int& live, bool atOnce, std::function<void()> act) {
  FrameGuard guard(live);
  if (!atOnce) co_await eng::WaitSeconds{0.1f};
  events.push_back(At("acts"));
  act();
  events.push_back(At("goes on"));
  co_await eng::WaitSeconds{0.1f};
  events.push_back(At("after its next wait"));
}

// Ends with an exception after one wait.
eng::Sequence FailAfterAWait(int& live) {
  FrameGuard guard(live);
  co_await eng::WaitSeconds{0.1f};
  throw std::runtime_error("the track ran out");
}

// Notes that it ran; `token` is held by the sequence's frame for as long as that exists.
eng::Sequence HoldToken(Lines& events, std::shared_ptr<int> token) {
  events.push_back(At("ran"));
  ++*token;
  co_return;
}

// The frame number of an "<event>@<frame>" line.
int FrameOf(const std::string& line) { return std::stoi(line.substr(line.rfind('@') + 1)); }

class SequenceTest : public CoreTest {
 protected:
  void SetUp() override {
    // "Missing" is on the build list without a file.
    data.WriteBuildList({"Next", "Missing"});
    data.WriteScene("Next", R"({"entities": [{"name": "NextRoot"}]})");
    StartCore();
  }
  ~SequenceTest() override {
    // Sequences still waiting when a test ends hold references to the members below: end them first.
    journal.closed = true;
    engine.reset();
  }

  // A Recorder named `name` on a new entity of that name, a root or a child of `parent`.
  Recorder* Owner(const std::string& name, eng::Entity* parent = nullptr) {
    return engine->CreateEntity(name, parent)->AddComponent<Recorder>(name);
  }
  std::vector<std::string> LoadedNames() const { return testing_support::LoadedSceneNames(*engine); }

  Lines events;
  int live = 0;  // sequence frames that exist right now
};

// ---------------------------------------------------------------- waiting some seconds

struct WaitCase {
  const char* name;
  int framesBefore;     // frames stepped before the sequence starts
  bool fromFrameStage;  // started by its owner's OnFrame in the next frame instead of between frames
  std::vector<float> waits;
  Lines expected;
};
void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class WaitSecondsTest : public SequenceTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitSecondsTest, ResumesInTheFirstFrameThatReachesTheEndOfTheWait) {
  const WaitCase& c = GetParam();
  Recorder* owner = Owner("Owner");
  Frames(c.framesBefore);
  eng::SequenceRef sequence;
  auto start = [&] { sequence = owner->StartSequence(WaitInTurn(events, live, "S", c.waits)); };
  if (c.fromFrameStage) {
    owner->When("Frame", [&] {
      owner->When("Frame", nullptr);
      start();
    });
    Frames(1);
  } else {
    start();
  }
  // Still waiting in the frame before the last wake; over from then on.
  while (static_cast<int>(engine->FrameCount()) + 1 < FrameOf(c.expected.back())) Frames(1);
  EXPECT_TRUE(sequence.IsRunning());
  EXPECT_EQ(live, 1);
  Frames(30);
  EXPECT_EQ(events, c.expected);
  EXPECT_FALSE(sequence.IsRunning());
  EXPECT_EQ(live, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sequence, WaitSecondsTest,
    ::testing::Values(WaitCase{"HalfASecond", 0, false, {0.5f}, {"S begin@0", "S woke@30"}},
                      WaitCase{"OneFrameLong", 0, false, {kFrame}, {"S begin@0", "S woke@1"}},
                      WaitCase{"AFractionOfAFrameLastsTheWholeFrame", 0, false, {0.02f}, {"S begin@0", "S woke@2"}},
                      WaitCase{"ATenthAfterSevenFrames", 7, false, {0.1f}, {"S begin@7", "S woke@13"}},
                      WaitCase{"ZeroLastsUntilTheNextFrame", 4, false, {0.0f}, {"S begin@4", "S woke@5"}},
                      WaitCase{"SeveralInTurn", 0, false, {0.25f, 0.25f, 1.0f},
                               {"S begin@0", "S woke@15", "S woke@30", "S woke@90"}},
                      WaitCase{"TwoSecondsAfterAMinute", 3600, false, {2.0f}, {"S begin@3600", "S woke@3720"}},
                      WaitCase{"OneFrameAfterAMinute", 3600, false, {kFrame}, {"S begin@3600", "S woke@3601"}},
                      // Started in the per-frame stage, before that frame's timed-sequence stage: the
                      // sequence is still resumed in a later frame, never in the frame it started in.
                      WaitCase{"ZeroFromTheFrameStage", 0, true, {0.0f}, {"S begin@1", "S woke@2"}},
                      WaitCase{"ATenthFromTheFrameStage", 2, true, {0.1f}, {"S begin@3", "S woke@9"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequenceTest, SequencesAndCallsDueInTheSameFrameRunInTheOrderTheyWereStarted) {
  Recorder* owner = Owner("Owner");
  for (const char* tag : {"A", "B", "C"}) owner->StartSequence(WaitInTurn(events, live, tag, {0.5f}));
  for (const std::string tag : {"x", "y", "z"})
    owner->RunLater(0.5f, [this, owner, tag] {
      events.push_back(At("call " + tag));
      // Asked while the due calls run: waits for the next frame even with no delay.
      if (tag == "x") owner->RunLater(0, [this] { events.push_back(At("call asked by x")); });
    });
  Frames(31);
  EXPECT_EQ(events, (Lines{"A begin@0", "B begin@0", "C begin@0", "A woke@30", "B woke@30", "C woke@30",  //
                           "call x@30", "call y@30", "call z@30", "call asked by x@31"}));
}

TEST_F(SequenceTest, ASequenceThatThrowsEndsWithOneErrorAndTheOthersCarryOn) {
  Recorder* owner = Owner("Owner");
  int ticks = 0;
  const eng::SequenceRef failing = owner->StartSequence(FailAfterAWait(live));
  const eng::SequenceRef ticking = owner->StartSequence(TickForever(live, ticks));
  Frames(10);
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"a timed sequence ended with an error: the track ran out"});
  EXPECT_FALSE(failing.IsRunning());
  EXPECT_TRUE(ticking.IsRunning());
  EXPECT_EQ(ticks, 10);
  EXPECT_EQ(live, 1);
}

// ---------------------------------------------------------------- waiting on another sequence

enum class OtherEnd { ByItself, Stopped, OwnerDeactivated, OwnerDestroyed, AlreadyOver, NeverStarted };

struct OtherCase {
  const char* name;
  OtherEnd end;  // how B, the sequence A waits on, comes to be over
  Lines expected;
  size_t errors;
};
void PrintTo(const OtherCase& c, std::ostream* out) { *out << c.name; }

class WaitOnSequenceTest : public SequenceTest, public ::testing::WithParamInterface<OtherCase> {};

TEST_P(WaitOnSequenceTest, ResumesOnceTheOtherIsOver) {
  const OtherCase& c = GetParam();
  Recorder* waiter = Owner("Waiter");
  eng::Entity* otherEntity = engine->CreateEntity("Other");
  Recorder* other = otherEntity->AddComponent<Recorder>("Other");
  if (c.end == OtherEnd::NeverStarted) otherEntity->SetActiveSelf(false);  // B is refused: an empty ref
  // B is started first, so it is resumed before A in every frame; on its own it ends in frame 6.
  const eng::SequenceRef b = other->StartSequence(
      WaitInTurn(events, live, "B", c.end == OtherEnd::AlreadyOver ? std::vector<float>{} : std::vector<float>{0.1f}));
  const eng::SequenceRef a = waiter->StartSequence(AwaitSequence(events, live, "A", b));
  Frames(3);
  if (c.end == OtherEnd::Stopped) other->StopSequence(b);
  if (c.end == OtherEnd::OwnerDeactivated) otherEntity->SetActiveSelf(false);
  if (c.end == OtherEnd::OwnerDestroyed) engine->Destroy(otherEntity);
  Frames(10);
  EXPECT_EQ(events, c.expected);
  EXPECT_FALSE(a.IsRunning());
  EXPECT_FALSE(b.IsRunning());
  EXPECT_EQ(live, 0);
  EXPECT_EQ(log.Errors().size(), c.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Sequence, WaitOnSequenceTest,
    ::testing::Values(
        OtherCase{"EndingByItself", OtherEnd::ByItself, {"B begin@0", "A begin@0", "B woke@6", "A woke@6"}, 0},
        OtherCase{"Stopped", OtherEnd::Stopped, {"B begin@0", "A begin@0", "A woke@4"}, 0},
        OtherCase{"ItsOwnerDeactivated", OtherEnd::OwnerDeactivated, {"B begin@0", "A begin@0", "A woke@4"}, 0},
        // The owner goes at the end of frame 4.
        OtherCase{"ItsOwnerDestroyed", OtherEnd::OwnerDestroyed, {"B begin@0", "A begin@0", "A woke@5"}, 0},
        OtherCase{"AlreadyOver", OtherEnd::AlreadyOver, {"B begin@0", "A begin@0", "A woke@0"}, 0},
        OtherCase{"NeverStarted", OtherEnd::NeverStarted, {"A begin@0", "A woke@0"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequenceTest, ASequenceStartsAnotherWhichRunsAtOnceAndWaitsForIt) {
  Recorder* owner = Owner("Owner");
  const eng::SequenceRef a = owner->StartSequence(StartChildAndAwait(events, live, *owner, 0.1f));
  EXPECT_EQ(live, 2);
  Frames(10);
  // B was started after A, so in frame 6 A is looked at before B ends; A finds it over in frame 7.
  EXPECT_EQ(events, (Lines{"A begin@0", "B begin@0", "A started B@0", "B woke@6", "A woke@7"}));
  EXPECT_FALSE(a.IsRunning());
  EXPECT_EQ(live, 0);
}

// ---------------------------------------------------------------- waiting on a scene operation

struct OperationCase {
  const char* name;
  bool loadNextFirst;  // "Next" is loaded additively (one frame) before the sequence starts
  bool keepOwner;      // the owner is kept across loads
  std::function<eng::AsyncOp(eng::Engine&)> ask;
  Lines expected;
  std::vector<std::string> scenesAfter;
  size_t errors;
};
void PrintTo(const OperationCase& c, std::ostream* out) { *out << c.name; }

class WaitOnOperationTest : public SequenceTest, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(WaitOnOperationTest, ResumesInTheFrameAfterTheOperationCompleted) {
  const OperationCase& c = GetParam();
  Recorder* owner = Owner("Owner");  // in the engine's "Untitled" scene
  if (c.keepOwner) engine->KeepAcrossLoads(&owner->GetEntity());
  if (c.loadNextFirst) {
    engine->LoadSceneAdditive("Next");
    Frames(1);
  }
  const eng::SequenceRef sequence =
      owner->StartSequence(AwaitOperation(events, live, [this, ask = c.ask] { return ask(*engine); }));
  Frames(5);
  EXPECT_EQ(events, c.expected);
  EXPECT_FALSE(sequence.IsRunning());
  EXPECT_EQ(live, 0);
  EXPECT_EQ(LoadedNames(), c.scenesAfter);
  EXPECT_EQ(log.Errors().size(), c.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Sequence, WaitOnOperationTest,
    ::testing::Values(
        // Scene operations complete in the scene stage, after the timed-sequence stage of that frame.
        OperationCase{"AdditiveLoad", false, false, [](eng::Engine& e) { return e.LoadSceneAdditive("Next"); },
                      {"begin@0", "done@2"}, {"Untitled", "Next"}, 0},
        OperationCase{"Unload", true, false, [](eng::Engine& e) { return e.UnloadScene(e.BuildIndexOf("Next")); },
                      {"begin@1", "done@3"}, {"Untitled"}, 0},
        OperationCase{"InPlaceLoadWithTheOwnerKept", false, true,
                      [](eng::Engine& e) { return e.LoadSceneInPlace(e.BuildIndexOf("Next")); },
                      {"begin@0", "done@2"}, {"Next"}, 0},
        // The load unloads the owner's own scene in frame 1: the sequence goes with its owner.
        OperationCase{"InPlaceLoadReplacingTheOwnersScene", false, false,
                      [](eng::Engine& e) { return e.LoadSceneInPlace(e.BuildIndexOf("Next")); },
                      {"begin@0"}, {"Next"}, 0},
        OperationCase{"LoadOfAMissingFile", false, false, [](eng::Engine& e) { return e.LoadSceneAdditive("Missing"); },
                      {"begin@0", "failed@2"}, {"Untitled"}, 1},
        // Refused when asked: the operation is over already and the sequence does not wait.
        OperationCase{"RefusedLoad", false, false, [](eng::Engine& e) { return e.LoadSceneAdditive("Nowhere"); },
                      {"begin@0", "failed@0"}, {"Untitled"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- sequences and their owner

// The owner of a ticking sequence sits on "/Parent/Owner" next to a sibling component.
struct Owned {
  eng::Engine& engine;
  eng::Entity* parent;
  eng::Entity* entity;
  Recorder* owner;
  Recorder* sibling;
  eng::Entity* asleep;  // an inactive root
  eng::SequenceRef sequence;
};

enum class Stops { AtOnce, AtTheEndOfTheFrame, Never };

struct StopCase {
  const char* name;
  void (*act)(Owned&);
  Stops stops;
};
void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class OwnerStopTest : public SequenceTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(OwnerStopTest, ASequenceEndsWithItsOwnerAndDestroysItsLocals) {
  const StopCase& c = GetParam();
  eng::Entity* parent = engine->CreateEntity("Parent");
  eng::Entity* entity = engine->CreateEntity("Owner", parent);
  eng::Entity* asleep = engine->CreateEntity("Asleep");
  asleep->SetActiveSelf(false);
  Owned o{*engine, parent, entity, entity->AddComponent<Recorder>("Owner"), entity->AddComponent<Recorder>("Sibling"),
          asleep, {}};
  const eng::Ref<eng::Entity> parentRef = parent;
  const eng::Ref<eng::Entity> entityRef = entity;
  const eng::Ref<Recorder> ownerRef = o.owner;
  int ticks = 0;
  o.sequence = o.owner->StartSequence(TickForever(live, ticks));
  Frames(2);
  ASSERT_EQ(ticks, 2);

  c.act(o);
  EXPECT_EQ(o.sequence.IsRunning(), c.stops != Stops::AtOnce);
  EXPECT_EQ(live, c.stops == Stops::AtOnce ? 0 : 1);
  Frames(1);
  EXPECT_EQ(ticks, c.stops == Stops::AtOnce ? 2 : 3);  // a destroy comes after the frame's sequences
  EXPECT_EQ(o.sequence.IsRunning(), c.stops == Stops::Never);
  EXPECT_EQ(live, c.stops == Stops::Never ? 1 : 0);

  // Undoing what can be undone does not bring a stopped sequence back.
  if (parentRef) parentRef->SetActiveSelf(true);
  if (entityRef) {
    if (entityRef->Parent() != parentRef.Get()) entityRef->SetParent(parentRef.Get());
    entityRef->SetActiveSelf(true);
  }
  if (ownerRef) ownerRef->SetEnabled(true);
  const int before = ticks;
  Frames(3);
  EXPECT_EQ(ticks, before + (c.stops == Stops::Never ? 3 : 0));
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

INSTANTIATE_TEST_SUITE_P(
    Sequence, OwnerStopTest,
    ::testing::Values(
        StopCase{"OwnerEntityDeactivated", [](Owned& o) { o.entity->SetActiveSelf(false); }, Stops::AtOnce},
        StopCase{"ParentDeactivated", [](Owned& o) { o.parent->SetActiveSelf(false); }, Stops::AtOnce},
        StopCase{"MovedUnderAnInactiveEntity", [](Owned& o) { o.entity->SetParent(o.asleep); }, Stops::AtOnce},
        StopCase{"StopAllSequences", [](Owned& o) { o.owner->StopAllSequences(); }, Stops::AtOnce},
        StopCase{"StopSequence", [](Owned& o) { o.owner->StopSequence(o.sequence); }, Stops::AtOnce},
        StopCase{"OwnerEntityDestroyed", [](Owned& o) { o.engine.Destroy(o.entity); }, Stops::AtTheEndOfTheFrame},
        StopCase{"ParentDestroyed", [](Owned& o) { o.engine.Destroy(o.parent); }, Stops::AtTheEndOfTheFrame},
        StopCase{"OwnerComponentDestroyed", [](Owned& o) { o.engine.Destroy(o.owner); }, Stops::AtTheEndOfTheFrame},
        StopCase{"OwnersSceneReplaced", [](Owned& o) { o.engine.LoadSceneInPlace(0); }, Stops::AtTheEndOfTheFrame},
        // The component's own flag leaves its sequences running; so do changes to its neighbours.
        StopCase{"OwnerDisabled", [](Owned& o) { o.owner->SetEnabled(false); }, Stops::Never},
        StopCase{"SiblingDestroyed", [](Owned& o) { o.engine.Destroy(o.sibling); }, Stops::Never},
        StopCase{"SiblingStopsItsOwnSequences", [](Owned& o) { o.sibling->StopAllSequences(); }, Stops::Never},
        StopCase{"KeptAcrossAnInPlaceLoad",
                 [](Owned& o) {
                   o.engine.KeepAcrossLoads(o.parent);
                   o.engine.LoadSceneInPlace(0);
                 },
                 Stops::Never}),
    [](const auto& info) { return std::string(info.param.name); });

struct SelfCase {
  const char* name;
  bool atOnce;  // acts in its first run, inside StartSequence
  void (*act)(eng::Engine&, Recorder&);
  bool destroys;
  uint64_t goneAfterFrame;  // 0: gone by the time StartSequence returns
  Lines expected;
};
void PrintTo(const SelfCase& c, std::ostream* out) { *out << c.name; }

class SelfActTest : public SequenceTest, public ::testing::WithParamInterface<SelfCase> {};

TEST_P(SelfActTest, ASequenceThatEndsItsOwnOwnerRunsOnToItsNextWaitAndEndsCleanly) {
  const SelfCase& c = GetParam();
  Recorder* owner = Owner("Owner");
  const eng::Ref<Recorder> ownerRef = owner;
  const eng::SequenceRef sequence =
      owner->StartSequence(ActOnItself(events, live, c.atOnce, [this, owner, act = c.act] { act(*engine, *owner); }));
  while (engine->FrameCount() < c.goneAfterFrame) {
    EXPECT_TRUE(sequence.IsRunning()) << "frame " << engine->FrameCount();
    EXPECT_EQ(live, 1) << "frame " << engine->FrameCount();
    Frames(1);
  }
  EXPECT_FALSE(sequence.IsRunning());
  EXPECT_EQ(live, 0);
  Frames(12);
  EXPECT_EQ(events, c.expected);
  EXPECT_EQ(journal.Count("Owner.Destroyed"), c.destroys ? 1 : 0);
  EXPECT_EQ(static_cast<bool>(ownerRef), !c.destroys);
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

INSTANTIATE_TEST_SUITE_P(
    Sequence, SelfActTest,
    ::testing::Values(
        SelfCase{"DestroysItsEntity", false, [](eng::Engine& e, Recorder& r) { e.Destroy(&r.GetEntity()); }, true, 6,
                 {"acts@6", "goes on@6"}},
        SelfCase{"DestroysItsComponent", false, [](eng::Engine& e, Recorder& r) { e.Destroy(&r); }, true, 6,
                 {"acts@6", "goes on@6"}},
        SelfCase{"DeactivatesItsEntity", false, [](eng::Engine&, Recorder& r) { r.GetEntity().SetActiveSelf(false); },
                 false, 6, {"acts@6", "goes on@6"}},
        SelfCase{"StopsItself", false, [](eng::Engine&, Recorder& r) { r.StopAllSequences(); }, false, 6,
                 {"acts@6", "goes on@6"}},
        SelfCase{"DestroysItsEntityInItsFirstRun", true, [](eng::Engine& e, Recorder& r) { e.Destroy(&r.GetEntity()); },
                 true, 1, {"acts@0", "goes on@0"}},
        SelfCase{"DeactivatesItsEntityInItsFirstRun", true,
                 [](eng::Engine&, Recorder& r) { r.GetEntity().SetActiveSelf(false); }, false, 0, {"acts@0", "goes on@0"}},
        SelfCase{"StopsItselfInItsFirstRun", true, [](eng::Engine&, Recorder& r) { r.StopAllSequences(); }, false, 0,
                 {"acts@0", "goes on@0"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedStartCase {
  const char* name;
  void (*prepare)(eng::Engine&, eng::Entity& parent, Recorder& owner);
  const char* reason;
};
void PrintTo(const RefusedStartCase& c, std::ostream* out) { *out << c.name; }

class RefusedStartTest : public SequenceTest, public ::testing::WithParamInterface<RefusedStartCase> {};

TEST_P(RefusedStartTest, ASequenceIsRefusedWithOneErrorAndNeverRuns) {
  eng::Entity* parent = engine->CreateEntity("Parent");
  Recorder* owner = Owner("Owner", parent);
  GetParam().prepare(*engine, *parent, *owner);
  auto token = std::make_shared<int>(0);
  const eng::SequenceRef sequence = owner->StartSequence(HoldToken(events, token));
  EXPECT_FALSE(sequence.IsRunning());
  EXPECT_EQ(sequence.State(), nullptr);
  EXPECT_EQ(token.use_count(), 1);  // the refused sequence's frame is gone
  const std::vector<std::string> errors = log.Errors();
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  EXPECT_NE(errors[0].find(std::string("Recorder on '/Parent/Owner' cannot start a timed sequence: ") +
                           GetParam().reason),
            std::string::npos)
      << errors[0];
  Frames(2);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(*token, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sequence, RefusedStartTest,
    ::testing::Values(
        RefusedStartCase{"EntityInactive", [](eng::Engine&, eng::Entity&, Recorder& r) { r.GetEntity().SetActiveSelf(false); },
                         "its entity is inactive"},
        RefusedStartCase{"ParentInactive", [](eng::Engine&, eng::Entity& p, Recorder&) { p.SetActiveSelf(false); },
                         "its entity is inactive"},
        RefusedStartCase{"ComponentAskedToBeDestroyed", [](eng::Engine& e, eng::Entity&, Recorder& r) { e.Destroy(&r); },
                         "it is being destroyed"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- delayed calls

struct CallTimeCase {
  const char* name;
  int framesBefore;  // frames stepped before the calls are asked for
  float delay;
  int fireFrame;
};
void PrintTo(const CallTimeCase& c, std::ostream* out) { *out << c.name; }

class DelayedCallTimeTest : public SequenceTest, public ::testing::WithParamInterface<CallTimeCase> {};

TEST_P(DelayedCallTimeTest, ACallByNameAndAnActionFireOnceInTheFrameTheDelayEnds) {
  const CallTimeCase& c = GetParam();
  Recorder* byName = Owner("ByName");
  Recorder* byAction = Owner("ByAction");
  byName->When("Ping", [this] { events.push_back(At("by name")); });
  Frames(c.framesBefore);
  byName->CallLater("Ping", c.delay);
  byAction->RunLater(c.delay, [this] { events.push_back(At("action")); });
  Frames(c.fireFrame - c.framesBefore + 60);
  const std::string at = "@" + std::to_string(c.fireFrame);
  EXPECT_EQ(events, (Lines{"by name" + at, "action" + at}));
}

INSTANTIATE_TEST_SUITE_P(Sequence, DelayedCallTimeTest,
                         ::testing::Values(CallTimeCase{"HalfASecond", 0, 0.5f, 30},
                                           CallTimeCase{"NoDelay", 5, 0.0f, 6},
                                           CallTimeCase{"ATenthAfterSevenFrames", 7, 0.1f, 13},
                                           CallTimeCase{"TwoSecondsAfterAMinute", 3600, 2.0f, 3720}),
                         [](const auto& info) { return std::string(info.param.name); });

// The owner of a delayed call sits on "/Parent/Owner".
struct CallLifeCase {
  const char* name;
  void (*act)(eng::Engine&, eng::Entity& parent, Recorder& owner);
  bool fires;
};
void PrintTo(const CallLifeCase& c, std::ostream* out) { *out << c.name; }

class DelayedCallLifeTest : public SequenceTest, public ::testing::WithParamInterface<CallLifeCase> {};

TEST_P(DelayedCallLifeTest, ADelayedCallOutlivesItsOwnersDeactivationButNotItsDestruction) {
  const CallLifeCase& c = GetParam();
  eng::Entity* byNameParent = engine->CreateEntity("Parent");
  Recorder* byName = Owner("Owner", byNameParent);
  eng::Entity* byActionParent = engine->CreateEntity("Parent");
  Recorder* byAction = Owner("Owner", byActionParent);
  byName->When("Ping", [this] { events.push_back(At("by name")); });
  Frames(10);
  byName->CallLater("Ping", 0.5f);  // due in frame 40
  byAction->RunLater(0.5f, [this] { events.push_back(At("action")); });
  c.act(*engine, *byNameParent, *byName);
  c.act(*engine, *byActionParent, *byAction);
  Frames(60);
  EXPECT_EQ(events, c.fires ? (Lines{"by name@40", "action@40"}) : Lines{});
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

INSTANTIATE_TEST_SUITE_P(
    Sequence, DelayedCallLifeTest,
    ::testing::Values(
        CallLifeCase{"OwnerEntityDeactivated", [](eng::Engine&, eng::Entity&, Recorder& r) { r.GetEntity().SetActiveSelf(false); },
                     true},
        CallLifeCase{"ParentDeactivated", [](eng::Engine&, eng::Entity& p, Recorder&) { p.SetActiveSelf(false); }, true},
        CallLifeCase{"OwnerDisabled", [](eng::Engine&, eng::Entity&, Recorder& r) { r.SetEnabled(false); }, true},
        CallLifeCase{"OwnerStopsItsSequences", [](eng::Engine&, eng::Entity&, Recorder& r) { r.StopAllSequences(); }, true},
        CallLifeCase{"OwnerEntityDestroyed", [](eng::Engine& e, eng::Entity&, Recorder& r) { e.Destroy(&r.GetEntity()); },
                     false},
        CallLifeCase{"ParentDestroyed", [](eng::Engine& e, eng::Entity& p, Recorder&) { e.Destroy(&p); }, false},
        CallLifeCase{"OwnerComponentDestroyed", [](eng::Engine& e, eng::Entity&, Recorder& r) { e.Destroy(&r); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Two operations by name, each writing its name and the frame into a shared list.
class TwoOps : public eng::Component {
 public:
  Lines* out = nullptr;
  std::string tag;
  std::function<void()> onPing;
  void Ping() {
    out->push_back(At(tag + ".Ping"));
    if (onPing) onPing();
  }
  void Pong() { out->push_back(At(tag + ".Pong")); }
};

TEST_F(SequenceTest, CancellingACallByNameDropsOnlyThatOperationOfThatComponent) {
  engine->Types().AddComponentType<TwoOps>("TwoOps").Operation("Ping", &TwoOps::Ping).Operation("Pong", &TwoOps::Pong);
  auto make = [&](const std::string& tag) {
    auto* c = engine->CreateEntity(tag)->AddComponent<TwoOps>();
    c->out = &events;
    c->tag = tag;
    return c;
  };
  TwoOps* a = make("A");
  TwoOps* b = make("B");
  a->CallLater("Ping", 0.5f);
  a->CallLater("Ping", 1.0f);
  a->CallLater("Pong", 0.5f);
  b->CallLater("Ping", 0.5f);
  a->RunLater(0.5f, [this] { events.push_back(At("A.action")); });
  a->CancelCall("Ping");
  a->CancelCall("Nothing");  // no such call: nothing happens
  Frames(70);
  EXPECT_EQ(events, (Lines{"A.Pong@30", "B.Ping@30", "A.action@30"}));

  // A call that cancels its own operation stops the one due later in the same frame.
  events.clear();
  b->onPing = [b] { b->CancelCall("Ping"); };
  b->CallLater("Ping", 0.1f);
  b->CallLater("Ping", 0.1f);
  b->CallLater("Ping", 0.2f);
  Frames(30);
  EXPECT_EQ(events, (Lines{"B.Ping@76"}));
}

}  // namespace
