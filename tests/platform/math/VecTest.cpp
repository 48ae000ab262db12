// Tests for the world math: the left-handed y-up axes, vector helpers, and quaternion rotations,
// Euler conversion, composition, inversion and look rotations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/math/Vec.h"

namespace eng {
namespace {

// Expands to a single EXPECT_TRUE, so callers can stream more text after it. Braced values need
// parentheses around them as arguments, since the preprocessor would split them at their commas.
#define EXPECT_APPROX(a, b) \
  EXPECT_TRUE(ApproxEqual((a), (b))) << #a " = " << (a) << "\n" #b " = " << (b)

// Going round right, up, forward, the cross product of two neighbours gives the third, and
// swapping the operands flips the sign. For Vec2 the result is a single number, here 1 * 1 - 0 * 0
// = 1.
TEST(VecTest, CrossProductFollowsTheLeftHandedAxes) {
  EXPECT_EQ(Cross(Vec3::Right(), Vec3::Up()), Vec3::Forward());
  EXPECT_EQ(Cross(Vec3::Up(), Vec3::Forward()), Vec3::Right());
  EXPECT_EQ(Cross(Vec3::Forward(), Vec3::Right()), Vec3::Up());
  EXPECT_EQ(Cross(Vec3::Up(), Vec3::Right()), Vec3::Back());
  EXPECT_EQ(Cross(Vec2{1, 0}, Vec2{0, 1}), 1.0f);
}

// Exact comparison works because floats hold these inputs and results without rounding. The dot
// product is 4 - 10 + 18 = 12, and the distances come from 3-4-5 triangles.
TEST(VecTest, ArithmeticLengthAndDistanceGiveTheTextbookValues) {
  const Vec3 a{1, 2, 3};
  const Vec3 b{4, -5, 6};
  EXPECT_EQ(a + b, (Vec3{5, -3, 9}));
  EXPECT_EQ(a - b, (Vec3{-3, 7, -3}));
  EXPECT_EQ(-a, (Vec3{-1, -2, -3}));
  EXPECT_EQ(2.0f * a, a * 2.0f);
  EXPECT_EQ(b / 2.0f, (Vec3{2, -2.5f, 3}));
  EXPECT_EQ(Dot(a, b), 12.0f);
  EXPECT_EQ((Vec3{3, 0, 4}).Length(), 5.0f);
  EXPECT_EQ(Distance(Vec3{1, 1, 1}, Vec3{4, 5, 1}), 5.0f);
  EXPECT_EQ(Distance(Vec2{1, 1}, Vec2{4, 5}), 5.0f);
}

// 0.6 and 0.8 have no exact float form, hence the approximate checks. Dividing a zero vector by
// its length would give NaN, so zero is returned as it is; a zero quaternion describes no rotation
// and becomes the identity.
TEST(VecTest, NormalizedHasUnitLengthAndZeroStaysZero) {
  EXPECT_APPROX((Vec3{0, 3, 4}).Normalized(), (Vec3{0, 0.6f, 0.8f}));
  EXPECT_APPROX((Vec2{-6, 8}).Normalized(), (Vec2{-0.6f, 0.8f}));
  EXPECT_EQ(Vec3::Zero().Normalized(), Vec3::Zero());
  EXPECT_EQ(Vec2::Zero().Normalized(), Vec2::Zero());
  EXPECT_EQ((Quat{0, 0, 0, 0}).Normalized(), Quat::Identity());
}

// Lerp limits the fraction to 0..1, so -1 gives the start and 3 gives the end. Unclamped, 1.5 runs
// half the distance past the end: 1.5 * (2, 4, -8) = (3, 6, -12).
TEST(VecTest, LerpStopsAtItsEndsAndLerpUnclampedDoesNot) {
  const Vec3 a{0, 0, 0};
  const Vec3 b{2, 4, -8};
  EXPECT_EQ(Lerp(a, b, 0.25f), (Vec3{0.5f, 1, -2}));
  EXPECT_EQ(Lerp(a, b, -1.0f), a);
  EXPECT_EQ(Lerp(a, b, 3.0f), b);
  EXPECT_EQ(LerpUnclamped(a, b, 1.5f), (Vec3{3, 6, -12}));
  EXPECT_EQ(Lerp(Vec2{0, 0}, Vec2{2, 4}, 0.5f), (Vec2{1, 2}));
}

// `expected` is `input` after `rotation` has been applied; `what` labels the case in a failure
// message.
struct RotationCase {
  const char* what;
  Quat rotation;
  Vec3 input;
  Vec3 expected;
};

// Euler angles are given in degrees as pitch, yaw, roll and applied in the order roll, pitch, yaw.
// The combined cases use right angles, where a different order would land on another axis.
TEST(VecTest, RotationsTurnAxesTheWayTheWorldExpects) {
  const std::vector<RotationCase> cases = {
      {"yaw 90 turns forward right", Quat::AngleAxis(90, Vec3::Up()), Vec3::Forward(),
       Vec3::Right()},
      {"yaw -90 turns forward left", Quat::AngleAxis(-90, Vec3::Up()), Vec3::Forward(),
       Vec3::Left()},
      {"yaw 180 turns forward back", Quat::AngleAxis(180, Vec3::Up()), Vec3::Forward(),
       Vec3::Back()},
      {"yaw leaves up alone", Quat::AngleAxis(37, Vec3::Up()), Vec3::Up(), Vec3::Up()},
      {"pitch 90 turns forward down", Quat::AngleAxis(90, Vec3::Right()), Vec3::Forward(),
       Vec3::Down()},
      {"pitch 90 turns up forward", Quat::AngleAxis(90, Vec3::Right()), Vec3::Up(),
       Vec3::Forward()},
      {"roll 90 turns up left", Quat::AngleAxis(90, Vec3::Forward()), Vec3::Up(), Vec3::Left()},
      {"axis length does not matter", Quat::AngleAxis(90, Vec3{0, 5, 0}), Vec3::Forward(),
       Vec3::Right()},
      {"zero axis is no rotation", Quat::AngleAxis(90, Vec3::Zero()), Vec3{1, 2, 3}, Vec3{1, 2, 3}},
      {"diagonal axis cycles the axes", Quat::AngleAxis(120, Vec3::One()), Vec3::Right(),
       Vec3::Up()},
      {"euler yaw", Quat::FromEuler({0, 90, 0}), Vec3::Forward(), Vec3::Right()},
      {"euler pitch", Quat::FromEuler({90, 0, 0}), Vec3::Forward(), Vec3::Down()},
      // Pitch before yaw: forward pitches down, and yaw then leaves down alone.
      {"euler pitches before it yaws", Quat::FromEuler({90, 90, 0}), Vec3::Forward(), Vec3::Down()},
      // Roll before yaw: up rolls to left, and yaw then turns left into forward.
      {"euler rolls before it yaws", Quat::FromEuler({0, 90, 90}), Vec3::Up(), Vec3::Forward()},
      // Roll before pitch: right rolls to up, and pitch then turns up into forward.
      {"euler rolls before it pitches", Quat::FromEuler({90, 0, 90}), Vec3::Right(),
       Vec3::Forward()},
      {"look right", Quat::LookRotation(Vec3::Right()), Vec3::Forward(), Vec3::Right()},
      {"look right keeps up", Quat::LookRotation(Vec3::Right()), Vec3::Up(), Vec3::Up()},
      {"look back keeps up", Quat::LookRotation(Vec3::Back()), Vec3::Up(), Vec3::Up()},
      {"look with a tilted up", Quat::LookRotation(Vec3::Forward(), Vec3::Right()), Vec3::Up(),
       Vec3::Right()},
  };
  for (const auto& c : cases) {
    // Rotate and the product with a vector are two ways to ask for the same thing and must agree,
    // so each case runs through both.
    EXPECT_APPROX(c.rotation.Rotate(c.input), c.expected) << c.what;
    EXPECT_APPROX(c.rotation * c.input, c.expected) << c.what;
  }
}

// The two triples differ where several sets of angles describe one rotation and ToEuler has to
// settle on one.
struct EulerCase {
  Vec3 degrees;
  Vec3 reported;  // the same rotation in ToEuler's ranges
};

// Pitch is reported within -90..90, so a pitch of 180 comes back as yaw 180 with roll 180, and a
// yaw of 270 comes back as -90. At pitch 90 only yaw minus roll matters, so 30 and 20 give 10; at
// pitch -90 it is their sum, 50.
TEST(VecTest, ToEulerRecoversTheAnglesFromEulerWasGiven) {
  const std::vector<EulerCase> cases = {
      {{0, 0, 0}, {0, 0, 0}},
      {{30, 45, 60}, {30, 45, 60}},
      {{-45, 170, -120}, {-45, 170, -120}},
      {{89, -30, 10}, {89, -30, 10}},
      {{10, -179, 179}, {10, -179, 179}},
      {{0, 270, 0}, {0, -90, 0}},
      {{180, 0, 0}, {0, 180, 180}},
      // Gimbal lock at pitch +-90: roll is reported as 0 and folded into yaw.
      {{90, 30, 0}, {90, 30, 0}},
      {{-90, -60, 0}, {-90, -60, 0}},
      {{90, 30, 20}, {90, 10, 0}},
      {{-90, 30, 20}, {-90, 50, 0}},
  };
  for (const auto& c : cases) {
    const Quat q = Quat::FromEuler(c.degrees);
    const Vec3 angles = q.ToEuler();
    EXPECT_TRUE(ApproxEqual(angles, c.reported, 1e-2f)) << c.degrees << " gave " << angles;
    // Turning the reported angles back into a quaternion checks that they describe the same
    // rotation, whichever triple was chosen.
    EXPECT_APPROX(Quat::FromEuler(angles), q);
  }
}

// Built on the first call and then shared by the tests below. The samples mix the identity, an
// axis that is not unit length, all three Euler angles at once and a look rotation.
const std::vector<Quat>& SampleRotations() {
  static const std::vector<Quat> rotations = {
      Quat::Identity(),
      Quat::AngleAxis(90, Vec3::Up()),
      Quat::AngleAxis(-33, Vec3{1, 2, -3}),
      Quat::FromEuler({20, -140, 75}),
      Quat::LookRotation(Vec3{-1, 2, 0.5f}),
  };
  return rotations;
}

// Rotations do not commute, so every pair is tried in both orders. The components of `v` all
// differ in size, which makes a swapped axis show up.
TEST(VecTest, ComposedRotationEqualsRotatingByTheRightOneFirst) {
  const Vec3 v{0.3f, -1.2f, 2.0f};
  for (const Quat& a : SampleRotations()) {
    for (const Quat& b : SampleRotations()) {
      EXPECT_APPROX((a * b).Rotate(v), a.Rotate(b.Rotate(v))) << a << " * " << b;
    }
  }
}

TEST(VecTest, InverseUndoesTheRotation) {
  const Vec3 v{2.0f, 0.5f, -1.0f};
  for (const Quat& q : SampleRotations()) {
    EXPECT_APPROX(q.Inverse().Rotate(q.Rotate(v)), v) << q;
    EXPECT_APPROX(q * q.Inverse(), Quat::Identity()) << q;
  }
  // Its squared length is 0.04 + 0.16 = 0.2, so multiplying by the conjugate alone would give a w
  // of 0.2 instead of 1. The inverse must also divide by the squared length, which a zero
  // quaternion does not allow; that one yields the identity.
  const Quat scaled{0, 0.2f, 0, 0.4f};  // not unit length
  EXPECT_APPROX(scaled * scaled.Inverse(), Quat::Identity());
  EXPECT_EQ((Quat{0, 0, 0, 0}).Inverse(), Quat::Identity());
}

TEST(VecTest, LookRotationFacesForwardWithUpAsUprightAsPossible) {
  // Lengths vary because only the direction counts. Up and Down are parallel to the world's up, so
  // the usual cross product of the two is zero and gives no sideways axis.
  const Vec3 directions[] = {{1, 1, 1},         {-3, 0, -1}, {0, -2, 5},
                             {0.2f, -1, -0.4f}, Vec3::Up(),  Vec3::Down()};
  for (const Vec3 forward : directions) {
    const Quat q = Quat::LookRotation(forward);
    const Vec3 up = q.Rotate(Vec3::Up());
    EXPECT_APPROX(q.Rotate(Vec3::Forward()), forward.Normalized()) << forward;
    EXPECT_TRUE(ApproxEqual(Dot(up, forward.Normalized()), 0.0f)) << forward;
    EXPECT_TRUE(ApproxEqual(std::sqrt(Dot(q, q)), 1.0f)) << forward;
    // Looking straight up or down leaves the rotated up vector horizontal, so its y can be above
    // zero only when the direction has a horizontal part.
    if (forward.x != 0 || forward.z != 0) {
      EXPECT_GT(up.y, 0.0f) << forward;
    }
  }
  EXPECT_EQ(Quat::LookRotation(Vec3::Zero()), Quat::Identity());
}

// Negating all four components leaves the rotation unchanged, so the comparison must ignore the
// sign. Yet it must tell 40 degrees from 41, where the dot product is the cosine of half a degree,
// about 0.99996.
TEST(VecTest, ApproxEqualTreatsANegatedQuaternionAsTheSameRotation) {
  const Quat q = Quat::AngleAxis(40, Vec3::Up());
  EXPECT_TRUE(ApproxEqual(q, Quat{-q.x, -q.y, -q.z, -q.w}));
  EXPECT_FALSE(ApproxEqual(q, Quat::AngleAxis(41, Vec3::Up())));
}

}  // namespace
}  // namespace eng
