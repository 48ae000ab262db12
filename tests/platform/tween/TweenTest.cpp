// The tween module: when a tween first moves and ends, its callbacks and where they run, targets
// that are destroyed or inactive, each kind of tween, easing, delays, loops, speed-based timing,
// and killing or completing by target and identifier.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/tween/Tween.h"
#include "support/EngineFixture.h"

using eng::Ease;
using eng::LoopKind;
using eng::Quat;
using eng::RotateMode;
using eng::Vec3;

namespace {

// Runs an action in its per-frame step, once, in the frame chosen.
class FrameAction : public eng::Component {
 public:
  std::function<void()> action;
  // Borrowed from the test, which must keep it alive while frames run; null means that nothing is
  // recorded.
  std::vector<std::string>* journal = nullptr;

 protected:
  void OnFrame() override {
    if (journal) journal->push_back("frame step");
    // The field is emptied before the call, so the action runs once, and an action that stores a
    // new one does not have it wiped afterwards.
    if (action) std::exchange(action, nullptr)();
  }
};

class TweenTest : public testing_support::EngineTest {
 protected:
  // The engine has to be started first, because both the tween module and the box are obtained
  // from it.
  void SetUp() override {
    Start();
    tweens = &eng::Tweens(*engine);
    box = engine->CreateEntity("Box");
  }
  // Steps frames of exactly `dt` seconds until `seconds` have passed.
  void Run(double seconds, float dt = testing_support::kFrame) {
    for (double t = 0; t + dt / 2 < seconds; t += dt) engine->Step(dt);
  }
  Vec3 Pos() const { return box->GetTransform().LocalPosition(); }

  eng::TweenModule* tweens = nullptr;
  eng::Entity* box = nullptr;
};

// ---------------------------------------------------------------- when tweens move and end

TEST_F(TweenTest, ATweenStartedInAFrameFirstMovesInTheNextFrame) {
  auto* actor = box->AddComponent<FrameAction>();
  Frames(1);
  eng::Tween tween;
  // The assignment to `tween` happens inside the coming frame, so the handle stays empty until
  // that frame has run its per-frame step.
  actor->action = [&] { tween = tweens->LocalMove(*box, {6, 0, 0}, 1).SetEase(Ease::Linear); };
  Frames(1);  // started in this frame's per-frame step, before the tween stage
  EXPECT_TRUE(tween.IsAlive());
  EXPECT_EQ(Pos(), (Vec3{0, 0, 0}));
  Frames(1);
  // The first move covers one whole frame: 6 units per second over 1/60 s is 0.1.
  EXPECT_NEAR(Pos().x, 6.0f / 60.0f, 1e-5f);
}

TEST_F(TweenTest, ATweenStartedByATweenCallbackWaitsForTheNextFrame) {
  eng::Entity* other = engine->CreateEntity("Other");
  // The zero duration makes the completion callback run in the very first frame, in the middle of
  // the tween stage. The tween it adds must not be picked up by the pass that is still running, so
  // `other` is at 0 after that frame and at 0.1 after the next.
  tweens->LocalMove(*box, {1, 0, 0}, 0).OnComplete([&] {
    tweens->LocalMove(*other, {6, 0, 0}, 1).SetEase(Ease::Linear);
  });
  Frames(1);
  EXPECT_EQ(Pos(), (Vec3{1, 0, 0}));
  EXPECT_EQ(other->GetTransform().LocalPosition(), (Vec3{0, 0, 0}));
  Frames(1);
  EXPECT_NEAR(other->GetTransform().LocalPosition().x, 0.1f, 1e-5f);
}

TEST_F(TweenTest, TweensAdvanceOnTheFloatClockNotOnWholeMilliseconds) {
  tweens->LocalMove(*box, {1, 0, 0}, 1).SetEase(Ease::Linear);
  // A clock cut to whole milliseconds would count each of these steps as 0 and leave the box at
  // the origin; added as floats they give 0.0012.
  for (int i = 0; i < 3; ++i) engine->Step(0.0004f);  // shorter than a millisecond each
  EXPECT_NEAR(Pos().x, 0.0012f, 1e-6f);
  engine->Step(0.3f);
  EXPECT_NEAR(Pos().x, 0.3012f, 1e-5f);
}

TEST_F(TweenTest, AZeroLengthTweenCompletesOnTheNextStepAndNeverInsideTheStartingCall) {
  int completed = 0;
  // OnComplete is chained on the handle that Move returns. If Move finished the tween itself, the
  // callback would be attached too late to run.
  eng::Tween tween = tweens->Move(*box, {3, 4, 5}, 0).OnComplete([&] { ++completed; });
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(Pos(), (Vec3{0, 0, 0}));
  EXPECT_TRUE(tween.IsAlive());
  Frames(1);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(Pos(), (Vec3{3, 4, 5}));
  EXPECT_FALSE(tween.IsAlive());
  // More frames show that the finished tween is not completed a second time.
  Frames(3);
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, CallbacksRunFromTheTweenStageAfterThePerFrameStep) {
  std::vector<std::string> journal;
  box->AddComponent<FrameAction>()->journal = &journal;
  // The warm-up frame writes its own entry, which is cleared so that the journal starts with the
  // tween.
  Frames(1);
  journal.clear();
  // Two and a half frames end the tween clearly inside the third frame, where rounding of the
  // frame time cannot move the end to a neighbouring one. That frame gives update, complete and
  // kill in this order, and the fourth holds just the frame step.
  tweens->LocalMove(*box, {1, 0, 0}, 2.5f / 60.0f)
      .OnUpdate([&] { journal.push_back("update"); })
      .OnComplete([&] { journal.push_back("complete"); })
      .OnKill([&] { journal.push_back("kill"); });
  Frames(4);
  EXPECT_EQ(journal, (std::vector<std::string>{"frame step", "update", "frame step", "update", "frame step",
                                               "update", "complete", "kill", "frame step"}));
}

TEST_F(TweenTest, ADestroyedTargetEndsItsTweensWithoutCallbacks) {
  int calls = 0;
  auto count = [&] { ++calls; };
  eng::Tween move = tweens->LocalMove(*box, {1, 0, 0}, 1).OnUpdate(count).OnComplete(count).OnKill(count);
  float volume = 1;
  // A value tween works through two functions and has no entity of its own. Passing `box` last
  // ties it to that entity, so it ends along with the move tween.
  eng::Tween fade = tweens->Value([&] { return volume; }, [&](float v) { volume = v; }, 0, 1, box)
                        .OnUpdate(count)
                        .OnKill(count);
  Frames(2);
  const int before = calls;
  // Destruction takes effect at the end of the next frame, so both tweens still update once in
  // that frame, which accounts for the difference of 2 checked below.
  engine->Destroy(box);
  Frames(1);  // destroyed at the end of this frame, after the tween stage moved it once more
  const int atDestroy = calls;
  // Seventy frames are longer than the one second both tweens last, so a survivor would have
  // reached its completion or kill callback by now.
  Frames(70);
  EXPECT_EQ(calls, atDestroy);
  EXPECT_EQ(atDestroy - before, 2);  // the two updates of the frame in which it was destroyed
  EXPECT_FALSE(move.IsAlive());
  EXPECT_FALSE(fade.IsAlive());
  EXPECT_EQ(tweens->AliveCount(), 0);
  move.Kill(true);  // a handle of a gone tween does nothing
  EXPECT_EQ(calls, atDestroy);
}

TEST_F(TweenTest, TweensKeepRunningWhileTheirTargetIsInactive) {
  tweens->LocalMove(*box, {6, 0, 0}, 1).SetEase(Ease::Linear);
  box->SetActiveSelf(false);
  // Half of the second at 6 units per second gives 3, the same as for an active box.
  Seconds(0.5);
  EXPECT_NEAR(Pos().x, 3.0f, 1e-3f);
}

TEST_F(TweenTest, AHandleReadsEmptyOnceItsSlotIsReusedByANewTween) {
  // Kept past its end on purpose: the zero-length tween is finished after the two frames below,
  // while this handle still refers to it.
  eng::Tween first = tweens->LocalMove(*box, {1, 0, 0}, 0);
  Frames(2);
  eng::Tween second = tweens->LocalMove(*box, {2, 0, 0}, 1);
  EXPECT_FALSE(first.IsAlive());
  EXPECT_TRUE(second.IsAlive());
  // Killing through the old handle must not reach the newer tween, even if that one occupies the
  // same slot.
  first.Kill();
  EXPECT_TRUE(second.IsAlive());
  // A default-made handle refers to no tween and reads as not alive.
  EXPECT_FALSE(eng::Tween().IsAlive());
}

// ---------------------------------------------------------------- kinds of tween

struct KindCase {
  const char* name;
  // Receives the module and the entity as arguments because the cases are built before a fixture,
  // and so an engine, exists.
  std::function<void(eng::TweenModule&, eng::Entity&)> start;
  std::function<Vec3(eng::Entity&)> read;  // what the tween changes, as a vector
  Vec3 half;                               // after half the time, linear
  Vec3 end;
};

// The box sits under a parent at (10, 0, 0), turned 90 degrees about up and scaled 2.
class TweenKindTest : public TweenTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(TweenKindTest, MovesItsValueFromWhereItIsToTheTargetAndStopsThere) {
  const KindCase& c = GetParam();
  eng::Entity* parent = engine->CreateEntity("Parent");
  parent->GetTransform().SetLocalPosition({10, 0, 0});
  // The turn carries local +z to world +x and local +x to world -z. The box's offset (1, 2, 3),
  // scaled to (2, 4, 6), thus becomes (6, 4, -2) before the parent's position is added.
  parent->GetTransform().SetLocalRotation(Quat::AngleAxis(90, Vec3::Up()));
  parent->GetTransform().SetLocalScale({2, 2, 2});
  box->SetParent(parent, false);
  // Set after parenting, so these numbers are relative to the parent.
  box->GetTransform().SetLocalPosition({1, 2, 3});
  c.start(*tweens, *box);
  Seconds(0.5);
  EXPECT_TRUE(ApproxEqual(c.read(*box), c.half, 1e-3f)) << c.read(*box);
  // This brings the time to 1.1 s, past the duration of 1 s, so a tween that ran on beyond its
  // target would be caught.
  Seconds(0.6);
  EXPECT_TRUE(ApproxEqual(c.read(*box), c.end, 1e-4f)) << c.read(*box);
}

Vec3 WorldPos(eng::Entity& e) { return e.GetTransform().Position(); }
Vec3 LocalPos(eng::Entity& e) { return e.GetTransform().LocalPosition(); }
// Rotations are compared by the direction they face, since the same rotation can be written with
// different angles or with a negated quaternion.
Vec3 WorldForward(eng::Entity& e) { return e.GetTransform().Forward(); }
Vec3 LocalForward(eng::Entity& e) { return e.GetTransform().LocalRotation() * Vec3::Forward(); }
Vec3 Scale(eng::Entity& e) { return e.GetTransform().LocalScale(); }
// The sine and cosine of 45 degrees, which are the components of a unit vector halfway between two
// axes.
constexpr float kHalfSqrt2 = 0.70710678f;

// Halfway values are the mean of start and end: the world move goes from x 16 to 0 and reads 8,
// the one-axis local move from 1 to -3 and reads -1. For turns the path matters as well. A full
// 360 faces backwards at half time and would not move at all by the shortest way. Adding 270 has
// turned 135 at half time, facing (0.707, 0, -0.707); the shortest way would be 45 degrees to the
// other side. The last argument names each case, and GoogleTest needs those names to be unique.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TweenKindTest,
    ::testing::Values(
        // The box starts at world (10 + 2*3, 4, -2*1) = (16, 4, -2).
        KindCase{"WorldMove", [](auto& t, auto& e) { t.Move(e, {0, 4, -2}, 1).SetEase(Ease::Linear); }, WorldPos,
                 {8, 4, -2}, {0, 4, -2}},
        KindCase{"WorldMoveOneAxis", [](auto& t, auto& e) { t.MoveAxis(e, eng::Axis::Y, 0, 1).SetEase(Ease::Linear); },
                 WorldPos, {16, 2, -2}, {16, 0, -2}},
        KindCase{"LocalMove", [](auto& t, auto& e) { t.LocalMove(e, {1, 2, 13}, 1).SetEase(Ease::Linear); },
                 LocalPos, {1, 2, 8}, {1, 2, 13}},
        KindCase{"LocalMoveOneAxis",
                 [](auto& t, auto& e) { t.LocalMoveAxis(e, eng::Axis::X, -3, 1).SetEase(Ease::Linear); }, LocalPos,
                 {-1, 2, 3}, {-3, 2, 3}},
        KindCase{"UniformScale", [](auto& t, auto& e) { t.Scale(e, 0.0f, 1).SetEase(Ease::Linear); }, Scale,
                 {0.5f, 0.5f, 0.5f}, {0, 0, 0}},
        KindCase{"VectorScale", [](auto& t, auto& e) { t.Scale(e, Vec3{3, 1, 5}, 1).SetEase(Ease::Linear); }, Scale,
                 {2, 1, 3}, {3, 1, 5}},
        // World rotation: the parent's quarter turn is already there, so the box turns a quarter
        // more, the shortest way.
        KindCase{"WorldRotateFast", [](auto& t, auto& e) { t.Rotate(e, {0, 180, 0}, 1).SetEase(Ease::Linear); },
                 WorldForward, {kHalfSqrt2, 0, -kHalfSqrt2}, {0, 0, -1}},
        KindCase{"LocalRotateBeyond360",
                 [](auto& t, auto& e) { t.LocalRotate(e, {0, 360, 0}, 1, RotateMode::FastBeyond360).SetEase(Ease::Linear); },
                 LocalForward, {0, 0, -1}, {0, 0, 1}},
        KindCase{"LocalRotateLocalAxisAdd",
                 [](auto& t, auto& e) { t.LocalRotate(e, {0, 270, 0}, 1, RotateMode::LocalAxisAdd).SetEase(Ease::Linear); },
                 LocalForward, {kHalfSqrt2, 0, -kHalfSqrt2}, {-1, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, LookAtTurnsTheShortestWayToFaceThePoint) {
  box->GetTransform().SetLocalPosition({0, 0, 0});
  tweens->LookAt(*box, {5, 0, 0}, 1).SetEase(Ease::Linear);  // from facing +z to facing +x
  Seconds(0.5);
  // Halfway through the quarter turn the box faces 45 degrees between +z and +x.
  EXPECT_TRUE(ApproxEqual(box->GetTransform().Forward(), {kHalfSqrt2, 0, kHalfSqrt2}, 1e-3f));
  Seconds(0.6);
  EXPECT_TRUE(ApproxEqual(box->GetTransform().Forward(), {1, 0, 0}, 1e-4f));
}

TEST_F(TweenTest, AOneAxisMoveLeavesTheOtherAxesToWhoeverElseMovesThem) {
  tweens->LocalMoveAxis(*box, eng::Axis::X, 2, 1).SetEase(Ease::Linear);
  Seconds(0.5);
  // Keeps the x reached so far and changes the other two axes in mid-tween. A tween that wrote
  // back a whole stored vector would reset y and z to 0.
  box->GetTransform().SetLocalPosition({Pos().x, 7, 9});
  Seconds(0.6);
  EXPECT_TRUE(ApproxEqual(Pos(), {2, 7, 9}));
}

TEST_F(TweenTest, AValueTweenReadsItsStartWhenItFirstMovesAndWritesThroughTheSetter) {
  float volume = 0.8f;
  std::vector<float> written;
  // The setter records without changing `volume`, so the getter keeps answering 0.4. Halfway to 0
  // is then 0.2, whereas a start read at creation would have given 0.4.
  tweens->Value([&] { return volume; }, [&](float v) { written.push_back(v); }, 0, 1).SetEase(Ease::Linear);
  volume = 0.4f;  // read when the tween first moves, not when it is made
  Seconds(0.5);
  ASSERT_FALSE(written.empty());
  EXPECT_NEAR(written.back(), 0.2f, 1e-4f);
  Seconds(0.6);
  // Compared exactly: the last write has to be the target itself, not a value close to it.
  EXPECT_EQ(written.back(), 0.0f);
}

// ---------------------------------------------------------------- easing

TEST(TweenEaseTest, EveryCurveRunsFromZeroToOne) {
  // Walks the enumerators by number, so this covers those from 0 up to InOutBounce; a curve placed
  // after that one needs a new upper limit here.
  for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
    const auto ease = static_cast<Ease>(i);
    EXPECT_EQ(eng::EaseProgress(ease, 0), 0.0f) << i;
    EXPECT_EQ(eng::EaseProgress(ease, 1), 1.0f) << i;
    // Progress outside 0 to 1 is clamped to the nearer end.
    EXPECT_EQ(eng::EaseProgress(ease, -2), 0.0f) << i;
    EXPECT_EQ(eng::EaseProgress(ease, 3), 1.0f) << i;
  }
}

TEST(TweenEaseTest, CurvesHaveTheirStandardShape) {
  struct Point {
    Ease ease;
    float t, expected;
  };
  // The points follow from the usual formulas. OutQuad at 0.5 is 1 - 0.5^2 = 0.75, OutQuint is 1 -
  // 0.5^5 = 0.96875, and InCirc is 1 - sqrt(1 - 0.25), about 0.13397.
  for (const Point& p : {Point{Ease::Linear, 0.3f, 0.3f}, Point{Ease::InQuad, 0.5f, 0.25f},
                         Point{Ease::OutQuad, 0.5f, 0.75f}, Point{Ease::InOutSine, 0.25f, 0.14644661f},
                         Point{Ease::InCubic, 0.5f, 0.125f}, Point{Ease::OutQuint, 0.5f, 0.96875f},
                         Point{Ease::InCirc, 0.5f, 0.1339746f}, Point{Ease::OutBounce, 0.5f, 0.765625f}})
    EXPECT_NEAR(eng::EaseProgress(p.ease, p.t), p.expected, 1e-5f) << static_cast<int>(p.ease);
  // Clamping applies to the time put in, not to the result, which these two curves carry outside 0
  // to 1.
  EXPECT_LT(eng::EaseProgress(Ease::InBack, 0.2f), 0.0f);   // pulls back first
  EXPECT_GT(eng::EaseProgress(Ease::OutBack, 0.7f), 1.0f);  // overshoots
}

TEST_F(TweenTest, TheDefaultCurveIsOutQuadAndOvershootingCurvesOvershootTheTarget) {
  eng::Entity* other = engine->CreateEntity("Other");
  tweens->LocalMove(*box, {4, 0, 0}, 1);
  tweens->LocalMove(*other, {1, 0, 0}, 1).SetEase(Ease::OutBack);
  Seconds(0.5);
  // OutQuad has covered 0.75 of the way at half time, and 0.75 of 4 is 3; a linear tween would be
  // at 2.
  EXPECT_NEAR(Pos().x, 3.0f, 1e-3f);
  Seconds(0.25);
  EXPECT_GT(other->GetTransform().LocalPosition().x, 1.0f);
}

// ---------------------------------------------------------------- delays, loops, speed

TEST_F(TweenTest, ADelayHoldsTheTweenAndItsStartIsReadWhenTheDelayEnds) {
  tweens->LocalMove(*box, {10, 0, 0}, 1).SetEase(Ease::Linear).SetDelay(0.5f);
  Seconds(0.25);
  // Moved while the delay is still running, so that a start read too early would show.
  box->GetTransform().SetLocalPosition({2, 0, 0});
  Seconds(0.25);
  EXPECT_NEAR(Pos().x, 2.0f, 1e-4f);
  Seconds(0.5);
  // Half a second of movement from 2 towards 10 gives 2 + 8 / 2 = 6. A start taken at creation
  // would give 5.
  EXPECT_NEAR(Pos().x, 6.0f, 1e-3f);
}

struct LoopCase {
  const char* name;
  // The total number of cycles, not the repeats after the first one.
  int loops;
  LoopKind kind;
  // Times count from the start of the tween and must ascend, because the test steps by the
  // difference between neighbours.
  std::vector<std::pair<double, float>> samples;  // (time, x) for a linear tween 0 -> 10 of 1 s
  bool completes;
};

class TweenLoopTest : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoopTest, CyclesFollowTheirLoopKind) {
  const LoopCase& c = GetParam();
  int completed = 0;
  tweens->LocalMoveAxis(*box, eng::Axis::X, 10, 1).SetEase(Ease::Linear).SetLoops(c.loops, c.kind).OnComplete([&] {
    ++completed;
  });
  double now = 0;
  for (auto [time, x] : c.samples) {
    Seconds(time - now);
    now = time;
    EXPECT_NEAR(Pos().x, x, 1e-3f) << "at " << time;
  }
  // Runs well past the last cycle of the finite cases, so a second completion would be counted,
  // and the endless case must still have none.
  Seconds(2);
  EXPECT_EQ(completed, c.completes ? 1 : 0);
}

// At 1.25 s a tween is a quarter into its second cycle: Restart reads 2.5 again, while Yoyo is on
// its way back at 7.5. Incremental adds 10 per cycle, so 1.5 s gives 10 + 5 and three cycles end
// at 30. The endless Yoyo has done ten cycles at 10 s, an even number, so at 10.5 s it is moving
// outwards and reads 5.
INSTANTIATE_TEST_SUITE_P(
    Loops, TweenLoopTest,
    ::testing::Values(LoopCase{"RestartTwice", 2, LoopKind::Restart, {{0.5, 5}, {1.25, 2.5}, {2.5, 10}}, true},
                      LoopCase{"YoyoTwice", 2, LoopKind::Yoyo, {{0.5, 5}, {1.25, 7.5}, {2.5, 0}}, true},
                      LoopCase{"IncrementalThrice", 3, LoopKind::Incremental, {{1.5, 15}, {2.5, 25}, {4, 30}}, true},
                      LoopCase{"EndlessYoyo", eng::kEndlessLoops, LoopKind::Yoyo, {{1, 10}, {1.5, 5}, {2, 0}, {10.5, 5}},
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, AnEndlessRestartRotationSnapsBackToItsStartAngleEachCycle) {
  tweens->LocalRotate(*box, {0, 90, 0}, 1, RotateMode::FastBeyond360)
      .SetEase(Ease::Linear)
      .SetLoops(eng::kEndlessLoops, LoopKind::Restart);
  Seconds(0.5);
  EXPECT_NEAR(box->GetTransform().LocalRotation().ToEuler().y, 45, 0.05f);
  Seconds(0.75);
  // 1.25 s is a quarter into the second cycle, and a quarter of 90 is 22.5. Without the snap back
  // the angle would be 112.5.
  EXPECT_NEAR(box->GetTransform().LocalRotation().ToEuler().y, 22.5f, 0.05f);
}

TEST_F(TweenTest, ASpeedBasedTweenTakesTheDistanceOverTheSpeed) {
  box->GetTransform().SetLocalPosition({0, 0, 0});
  int completedAtFrame = 0;
  // With SetSpeedBased the 5 is units per second rather than a duration: 10 units take 2 s, which
  // is 120 frames.
  tweens->Move(*box, {0, 0, 10}, 5).SetSpeedBased().SetEase(Ease::Linear).OnComplete([&] {
    completedAtFrame = static_cast<int>(engine->FrameCount());
  });
  Seconds(1);
  EXPECT_NEAR(Pos().z, 5.0f, 1e-3f);
  Seconds(1.1);
  EXPECT_EQ(completedAtFrame, 120);
  float volume = 1;
  bool faded = false;
  // For a value tween the distance is the change in the number: from 1 to 0 at 10 per second lasts
  // 0.1 s, which lies between the two checks at 0.05 and 0.11 s.
  tweens->Value([&] { return volume; }, [&](float v) { volume = v; }, 0, 10).SetSpeedBased().OnComplete([&] {
    faded = true;
  });
  Seconds(0.05);
  EXPECT_FALSE(faded);
  Seconds(0.06);
  EXPECT_TRUE(faded);
  EXPECT_EQ(volume, 0.0f);
}

// ---------------------------------------------------------------- ending tweens by hand

TEST_F(TweenTest, KillingByTargetStopsWhereItIsAndRunsOnlyTheKillCallback) {
  std::vector<std::string> calls;
  eng::Entity* other = engine->CreateEntity("Other");
  tweens->LocalMove(*box, {10, 0, 0}, 1).SetEase(Ease::Linear).OnComplete([&] { calls.push_back("complete"); }).OnKill([&] {
    calls.push_back("kill");
  });
  tweens->Scale(*box, 3.0f, 1);
  eng::Tween untouched = tweens->LocalMove(*other, {1, 0, 0}, 1);
  Seconds(0.5);
  // Both the move and the scale count, though the scale has no callbacks to show for it.
  EXPECT_EQ(tweens->KillTweensOf(*box), 2);
  EXPECT_EQ(calls, std::vector<std::string>{"kill"});
  EXPECT_TRUE(untouched.IsAlive());
  const Vec3 stopped = Pos();
  Seconds(1);
  // Exact equality is fair here, because with its tweens gone nothing writes the position any
  // more.
  EXPECT_EQ(Pos(), stopped);
  EXPECT_EQ(tweens->AliveCountOf(*box), 0);
}

TEST_F(TweenTest, CompletingByIdJumpsToTheEndThenRunsCompletionAndKill) {
  std::vector<std::string> calls;
  float a = 1, b = 1;
  auto fade = [&](float& v, const char* name) {
    // `v` refers to the caller's variable, which must outlive the tween. The callbacks below copy
    // the `name` pointer instead, since the parameter itself is gone by the time they run.
    tweens->Value([&v] { return v; }, [&v](float x) { v = x; }, 0, 10)
        .SetSpeedBased()
        .SetId("VolumeDown")
        .OnComplete([&calls, name] { calls.push_back(std::string(name) + " complete"); })
        .OnKill([&calls, name] { calls.push_back(std::string(name) + " kill"); });
  };
  fade(a, "a");
  // Lets the first fade begin, so that one started and one unstarted tween are completed together.
  Frames(1);
  fade(b, "b");  // not moved yet: completing reads its start and jumps to its end
  tweens->LocalMove(*box, {1, 0, 0}, 1).SetId("Other");
  EXPECT_EQ(tweens->CompleteTweensWithId("VolumeDown"), 2);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 0.0f);
  // Each tween goes through completion and kill before the next one is touched.
  EXPECT_EQ(calls, (std::vector<std::string>{"a complete", "a kill", "b complete", "b kill"}));
  // The survivor is the move with the other identifier.
  EXPECT_EQ(tweens->AliveCount(), 1);
  EXPECT_EQ(tweens->KillTweensWithId("VolumeDown"), 0);
}

TEST_F(TweenTest, CompletingALoopingTweenEndsItAtTheEndOfItsLastCycle) {
  // Three yoyo cycles go out, back and out again, so the end is 10; an even number of cycles would
  // end at the start.
  eng::Tween yoyo = tweens->LocalMoveAxis(*box, eng::Axis::X, 10, 1).SetEase(Ease::Linear).SetLoops(3, LoopKind::Yoyo);
  Seconds(0.5);
  yoyo.Complete();
  EXPECT_NEAR(Pos().x, 10, 1e-4f);
  eng::Tween steps = tweens->LocalMoveAxis(*box, eng::Axis::X, 12, 1).SetLoops(4, LoopKind::Incremental);
  // Completed before its first frame, so the start of 10 has to be read here. The step is then 12
  // - 10 = 2 per cycle, repeated four times.
  steps.Complete();
  EXPECT_NEAR(Pos().x, 18, 1e-4f);  // 10 + 4 x 2
}

TEST_F(TweenTest, AKillCallbackMayEndMoreTweensOfTheSameTargetWithoutRunningTwice) {
  int kills = 0;
  tweens->LocalMove(*box, {1, 0, 0}, 1).OnKill([&] {
    ++kills;
    // Runs while the outer call is still working through the same target. The tween whose callback
    // this is must already count as ended, or the callback would call itself without end. The
    // inner call ends the scale tween, which the outer one must then pass over, leaving 2 kills in
    // total.
    tweens->KillTweensOf(*box);  // as a pool does when its copy is given back from this callback
  });
  tweens->Scale(*box, 2.0f, 1).OnKill([&] { ++kills; });
  tweens->KillTweensOf(*box);
  EXPECT_EQ(kills, 2);
  Frames(1);
  EXPECT_EQ(tweens->AliveCount(), 0);
}

TEST_F(TweenTest, ALaterTweenOfTheSamePropertyWritesLastInEveryFrame) {
  // Shrink to 0 over 0.3 s; 0.2 s in, grow back to 1 over 0.1 s. Both end in the same frame and
  // the later one writes after the earlier one, so the scale ends at 1.
  tweens->Scale(*box, 0.0f, 0.3f);
  Seconds(0.2);
  tweens->Scale(*box, 1.0f, 0.1f);
  Seconds(0.05);
  // The shrink has brought the scale to about 0.11 when the growth begins, and OutQuad covers 0.75
  // of the rest at half time, giving about 0.78. Had the shrink written last, the scale would be
  // near 0.03.
  EXPECT_GT(box->GetTransform().LocalScale().x, 0.5f);
  Seconds(0.05);
  EXPECT_EQ(box->GetTransform().LocalScale(), (Vec3{1, 1, 1}));
  EXPECT_EQ(tweens->AliveCount(), 0);
}

TEST_F(TweenTest, ATweenKilledFromItsOwnUpdateCallbackStopsAtOnce) {
  // Declared ahead of the call because the update callback captures it by reference. The callback
  // first runs in a later frame, when the handle has been assigned.
  eng::Tween tween;
  int updates = 0, completes = 0;
  // With zero duration the step that runs this update would also complete the tween, so the kill
  // has to take effect between the two callbacks.
  tween = tweens->LocalMove(*box, {1, 0, 0}, 0).OnUpdate([&] {
    ++updates;
    tween.Kill();
  }).OnComplete([&] { ++completes; });
  Frames(2);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(completes, 0);
  EXPECT_FALSE(tween.IsAlive());
}

}  // namespace
