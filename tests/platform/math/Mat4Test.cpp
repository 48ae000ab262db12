// Tests for Mat4: how TRS places a point (scale, then rotate, then move) in agreement with the
// transform hierarchy, products, points and directions, and the inverse with its refusals.
#include "platform/math/Mat4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "platform/core/Entity.h"

namespace eng {
namespace {

#define EXPECT_APPROX(a, b) EXPECT_TRUE(ApproxEqual((a), (b))) << #a " = " << (a) << "\n" #b " = " << (b)

bool NearlyEqual(const Mat4& a, const Mat4& b) {
  for (int i = 0; i < 16; ++i)
    if (!ApproxEqual(a.m[i], b.m[i])) return false;
  return true;
}

TEST(Mat4Test, TrsScalesThenRotatesThenMovesAPoint) {
  const Mat4 trs = Mat4::TRS({10, 0, 0}, Quat::AngleAxis(90, Vec3::Up()), {2, 3, 4});
  // (0, 0, 1) scaled to (0, 0, 4), turned from forward to right: (4, 0, 0), moved: (14, 0, 0).
  EXPECT_APPROX(trs.MultiplyPoint({0, 0, 1}), (Vec3{14, 0, 0}));
  EXPECT_APPROX(trs.MultiplyPoint({0, 1, 0}), (Vec3{10, 3, 0}));
  EXPECT_APPROX(trs.MultiplyVector({0, 0, 1}), (Vec3{4, 0, 0}));  // directions are not moved
  EXPECT_TRUE(NearlyEqual(trs, Mat4::Translation({10, 0, 0}) * Mat4::Rotation(Quat::AngleAxis(90, Vec3::Up())) *
                                   Mat4::Scale({2, 3, 4})));
  EXPECT_EQ(Mat4::Identity().MultiplyPoint({1, 2, 3}), (Vec3{1, 2, 3}));
}

TEST(Mat4Test, TrsOfAWorldPlacementAgreesWithTheTransformHierarchy) {
  // A detached hierarchy: no engine is needed to place it.
  Entity parent("Parent");
  auto owned = std::make_unique<Entity>("Child");
  Entity& child = *owned;
  parent.AdoptForBuild(std::move(owned));
  parent.GetTransform().SetLocalPosition({1, 2, 3});
  parent.GetTransform().SetLocalRotation(Quat::FromEuler({0, 30, 0}));
  parent.GetTransform().SetLocalScale({2, 2, 2});
  child.GetTransform().SetLocalPosition({0, 1, 5});
  child.GetTransform().SetLocalRotation(Quat::FromEuler({10, 0, 45}));
  child.GetTransform().SetLocalScale({1, 3, 0.5f});
  const Transform& t = child.GetTransform();
  const Mat4 world = Mat4::TRS(t.Position(), t.Rotation(), t.LossyScale());
  for (const Vec3 p : {Vec3{0, 0, 0}, Vec3{1, -2, 3}, Vec3{-4, 0.5f, 7}}) EXPECT_APPROX(world.MultiplyPoint(p), t.TransformPoint(p));
}

TEST(Mat4Test, TheInverseUndoesTheMatrixFromEitherSide) {
  const Mat4 trs = Mat4::TRS({-3, 4, 8}, Quat::FromEuler({20, -70, 5}), {0.5f, 2, 3});
  Mat4 inverse;
  ASSERT_TRUE(trs.TryInverse(inverse));
  EXPECT_TRUE(NearlyEqual(inverse * trs, Mat4::Identity()));
  EXPECT_TRUE(NearlyEqual(trs * inverse, Mat4::Identity()));
  EXPECT_APPROX(inverse.MultiplyPoint(trs.MultiplyPoint({1, 2, 3})), (Vec3{1, 2, 3}));
  // The inverse of a placement at (1, 2, 3) with no rotation and unit scale moves by (-1, -2, -3).
  ASSERT_TRUE(Mat4::Translation({1, 2, 3}).TryInverse(inverse));
  EXPECT_TRUE(NearlyEqual(inverse, Mat4::Translation({-1, -2, -3})));
}

TEST(Mat4Test, AMatrixThatCannotBeInvertedIsRefusedAndTheOutputIsLeftAlone) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Mat4 withNan = Mat4::Identity();
  withNan.At(0, 3) = nan;
  Mat4 withInf = Mat4::Identity();
  withInf.At(1, 1) = inf;
  for (const Mat4& singular : {Mat4::TRS({1, 2, 3}, Quat::Identity(), {1, 0, 1}), Mat4{}, withNan, withInf}) {
    Mat4 out = Mat4::Translation({7, 7, 7});
    EXPECT_FALSE(singular.TryInverse(out));
    EXPECT_EQ(out, Mat4::Translation({7, 7, 7}));
  }
}

TEST(Mat4Test, APointWhoseWIsNotOneIsDividedByIt) {
  Mat4 projective = Mat4::Identity();
  projective.At(3, 3) = 2;
  EXPECT_EQ(projective.MultiplyPoint({2, 4, 6}), (Vec3{1, 2, 3}));
  Mat4 flat = Mat4::Identity();
  flat.At(3, 3) = 0;  // w of 0: the point is left as mapped rather than divided by zero
  EXPECT_EQ(flat.MultiplyPoint({2, 4, 6}), (Vec3{2, 4, 6}));
}

}  // namespace
}  // namespace eng
