// The helpers: box corners, boxes mapped through a transform in both directions (checked against
// the transform's own point mapping), the component-wise product, reverse dictionary lookup,
// liveness and runtime type, destroying, and shuffling with its exact number of draws.
#include "game/util/Utilities.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "game/util/IListExtensions.h"
#include "support/EngineFixture.h"

using namespace testing_support;
using eng::Quat;
using eng::Vec3;
using game::Bounds;
namespace U = game::Utilities;

namespace {

// A bare EXPECT_TRUE would print only "false", so the text and value of both sides are added. It
// is a macro so that a failure points at the calling line. On failure the arguments are evaluated
// a second time for the message, so they must have no side effects.
#define EXPECT_APPROX(a, b) EXPECT_TRUE(eng::ApproxEqual((a), (b))) << #a " = " << (a) << "\n" #b " = " << (b)

// The ASSERT keeps an empty optional from being dereferenced. It leaves only this helper; the
// calling test records the failure and goes on.
void ExpectBoxNear(const std::optional<Bounds>& actual, const Bounds& expected) {
  ASSERT_TRUE(actual.has_value());
  EXPECT_APPROX(actual->center, expected.center);
  EXPECT_APPROX(actual->size, expected.size);
}

class UtilitiesEngineTest : public EngineTest {};

TEST(UtilitiesTest, CornersRunFromTheLowestToTheHighestWithXOutermost) {
  // The box around (1, 2, 3) with size (2, 4, 6) reaches from (0, 0, 0) to (2, 4, 6). In the
  // expected list z changes with each entry, y after two and x after four.
  const Bounds box{{1, 2, 3}, {2, 4, 6}};
  EXPECT_EQ(U::GetCorners(box, true),
            (std::array<Vec3, 8>{Vec3{0, 0, 0}, {0, 0, 6}, {0, 4, 0}, {0, 4, 6}, {2, 0, 0}, {2, 0, 6}, {2, 4, 0}, {2, 4, 6}}));
  // With false the centre is left out, so the corners are plus and minus half the size: (-1, -2,
  // -3) to (1, 2, 3).
  const auto around = U::GetCorners(box, false);
  EXPECT_EQ(around.front(), (Vec3{-1, -2, -3}));
  EXPECT_EQ(around.back(), (Vec3{1, 2, 3}));
  for (const Vec3& corner : U::GetCorners(Bounds{{5, 5, 5}, {0, 0, 0}}, true)) EXPECT_EQ(corner, (Vec3{5, 5, 5}));
}

TEST(UtilitiesTest, TimesMultipliesComponentWise) { EXPECT_EQ(U::Times({1, 2, 3}, {4, 5, 6}), (Vec3{4, 10, 18})); }

// One placement of a transform, under a parent or not.
struct Placement {
  std::string label;
  // The cases below fill these members by position, so reordering them would silently swap
  // positions, angles and scales.
  Vec3 parentPosition, parentEuler, parentScale;
  Vec3 position, euler, scale;
};

// GoogleTest prints a parameter with this operator when a case fails; the label is easier to read
// than a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& out, const Placement& p) { return out << p.label; }

class BoundsMappingTest : public EngineTest, public ::testing::WithParamInterface<Placement> {
 protected:
  // Starts the engine and builds a parent with one child, returning the child's transform. The
  // engine owns the entity, so the reference holds only while the fixture's engine lives. Cases
  // that need no parent give it an identity placement, which leaves the child's world placement
  // unchanged.
  eng::Transform& Place() {
    const Placement& p = GetParam();
    Start();
    eng::Entity* parent = engine->CreateEntity("Parent");
    parent->GetTransform().SetLocalPosition(p.parentPosition);
    parent->GetTransform().SetLocalRotation(Quat::FromEuler(p.parentEuler));
    parent->GetTransform().SetLocalScale(p.parentScale);
    eng::Entity* child = engine->CreateEntity("Child", parent);
    child->GetTransform().SetLocalPosition(p.position);
    child->GetTransform().SetLocalRotation(Quat::FromEuler(p.euler));
    child->GetTransform().SetLocalScale(p.scale);
    return child->GetTransform();
  }
};

// The box around the eight corners of `box` as `map` takes them.
template <class Map>
Bounds Enclosing(const Bounds& box, Map map) {
  // Starts from the mapped centre with no size. Starting from a default box would pull the origin
  // into the result. The centre itself adds nothing, since an affine map keeps it in the middle of
  // the mapped corners.
  Bounds out{map(box.center), {}};
  for (const Vec3& corner : U::GetCorners(box, true)) out.Encapsulate(map(corner));
  return out;
}

TEST_P(BoundsMappingTest, EachDirectionEnclosesTheCornersAsTheTransformItselfMapsThem) {
  const eng::Transform& t = Place();
  // The box is off-centre and has a different size along each axis, so a dropped centre or swapped
  // axes would change the result.
  const Bounds box{{0.5f, -1, 2}, {1, 2, 3}};
  // The expected box is built corner by corner from the transform's own point mapping, so it does
  // not depend on how TransformBounds gets its answer.
  ExpectBoxNear(U::TransformBounds(&t, box), Enclosing(box, [&](Vec3 p) { return t.TransformPoint(p); }));
  ExpectBoxNear(U::InverseTransformBounds(&t, box), Enclosing(box, [&](Vec3 p) { return t.InverseTransformPoint(p); }));
}

// The labels become part of the test names, so they must be unique and made of letters and digits.
// The cases step up from identity through a shift and a turn with uneven scale to a child under a
// turned, scaled parent.
INSTANTIATE_TEST_SUITE_P(
    Placements, BoundsMappingTest,
    ::testing::Values(Placement{"AtTheOrigin", {}, {}, {1, 1, 1}, {}, {}, {1, 1, 1}},
                      Placement{"AwayFromTheOrigin", {}, {}, {1, 1, 1}, {10, -4, 7}, {}, {1, 1, 1}},
                      Placement{"TurnedAndStretched", {}, {}, {1, 1, 1}, {3, 0, 0}, {0, 37, 0}, {2, 0.5f, 3}},
                      Placement{"UnderATurnedScaledParent", {5, 1, -2}, {15, 60, 0}, {2, 2, 2}, {0, 1, 4}, {0, 0, 30},
                                {1, 3, 1}}),
    [](const auto& info) { return info.param.label; });

TEST_F(UtilitiesEngineTest, BoundsFollowTheTransformsWorldPositionInBothDirections) {
  Start();
  eng::Entity* e = engine->CreateEntity("Box");
  e->GetTransform().SetLocalPosition({10, 0, 0});
  e->GetTransform().SetLocalRotation(Quat::AngleAxis(90, Vec3::Up()));
  const Bounds unit{{0, 0, 0}, {2, 4, 6}};
  // Turned a quarter about up, the box's x and z swap; it sits at the transform's position.
  ExpectBoxNear(U::TransformBounds(&e->GetTransform(), unit), Bounds{{10, 0, 0}, {6, 4, 2}});
  // The way back is exact only because a quarter turn keeps the box aligned with the axes. At a
  // slanted angle each mapping encloses the turned corners, and a round trip would return a larger
  // box.
  ExpectBoxNear(U::InverseTransformBounds(&e->GetTransform(), Bounds{{10, 0, 0}, {6, 4, 2}}), unit);
  // With the identity the box comes back as it was.
  e->GetTransform().SetLocalPosition({});
  e->GetTransform().SetLocalRotation(Quat::Identity());
  ExpectBoxNear(U::InverseTransformBounds(&e->GetTransform(), Bounds{{1, 2, 3}, {4, 5, 6}}), Bounds{{1, 2, 3}, {4, 5, 6}});
}

TEST_F(UtilitiesEngineTest, AZeroScaleFlattensTheMappedBoxAndLeavesNoInverseAndANullTransformGivesNothing) {
  Start();
  eng::Entity* e = engine->CreateEntity("Flat");
  // Flattening y is harmless going out, where the size 2 becomes 0, but it cannot be undone. The
  // inverse direction therefore has no answer, while the forward one still has.
  e->GetTransform().SetLocalScale({1, 0, 1});
  const Bounds box{{0, 0, 0}, {2, 2, 2}};
  ExpectBoxNear(U::TransformBounds(&e->GetTransform(), box), Bounds{{0, 0, 0}, {2, 0, 2}});
  EXPECT_EQ(U::InverseTransformBounds(&e->GetTransform(), box), std::nullopt);
  EXPECT_EQ(U::WorldToLocalMatrix(e->GetTransform()), std::nullopt);
  EXPECT_EQ(U::TransformBounds(nullptr, box), std::nullopt);
  EXPECT_EQ(U::InverseTransformBounds(nullptr, box), std::nullopt);
}

TEST(UtilitiesTest, KeyByValueGivesTheFirstKeyInOrderAndTellsNoSuchKeyApartFromTheDefaultKey) {
  // Keys 3 and 5 share a value, so the answer depends on map order: 3 comes first. Key 0 is
  // present on purpose, because it equals the default int key.
  const std::map<int, std::string> byNumber{{0, "zero"}, {3, "odd"}, {5, "odd"}};
  EXPECT_EQ(U::KeyByValue(byNumber, std::string("odd")), 3);
  EXPECT_EQ(U::KeyByValue(byNumber, std::string("none")), 0);  // the default key...
  EXPECT_EQ(U::TryKeyByValue(byNumber, std::string("zero")), 0);       // ...is a real key here
  EXPECT_EQ(U::TryKeyByValue(byNumber, std::string("none")), std::nullopt);  // and this is none at all
  EXPECT_EQ(U::KeyByValue(std::map<std::string, int>{{"a", 1}}, 2), "");

  // A null key is never the answer.
  const std::map<std::optional<std::string>, int> withNull{{std::nullopt, 1}, {"b", 1}};
  // An empty optional sorts before "b", so the search meets the null key first and has to go past
  // it to find the usable one.
  EXPECT_EQ(U::TryKeyByValue(withNull, 1), std::optional<std::string>("b"));
  // Here the null key is the only match, and the result is the same as for no match.
  EXPECT_EQ(U::TryKeyByValue(std::map<std::optional<std::string>, int>{{std::nullopt, 1}}, 1), std::nullopt);
}

// A component type of its own, so that the reported type can be told apart from the eng::Component
// through which it is referenced.
class Probe : public eng::Component {};
// The virtual destructor makes the type polymorphic; without it typeid through a base pointer
// would report PlainBase and not the derived type.
struct PlainBase {
  virtual ~PlainBase() = default;
};
struct PlainDerived : PlainBase {};

TEST_F(UtilitiesEngineTest, IsNullOrDestroyedAnswersForNullLiveAndDestroyedObjectsAndReportsTheRuntimeType) {
  Start();
  // Starts out non-null, so finding nullptr afterwards proves that the call wrote to it.
  const std::type_info* type = &typeid(void);
  EXPECT_TRUE(U::IsNullOrDestroyed(eng::Ref<eng::Component>(), type));
  EXPECT_EQ(type, nullptr);

  // A Ref and not a raw pointer, because it is asked about the component again after the component
  // has been destroyed.
  eng::Ref<eng::Component> probe = engine->CreateEntity("E")->AddComponent<Probe>();
  EXPECT_FALSE(U::IsNullOrDestroyed(probe, type));
  EXPECT_EQ(*type, typeid(Probe));

  U::DestroyExtended(probe.Get());
  EXPECT_FALSE(U::IsNullOrDestroyed(probe, type));  // still there until the frame ends
  Frames(1);
  EXPECT_TRUE(U::IsNullOrDestroyed(probe, type));
  EXPECT_EQ(type, nullptr);

  // Objects outside the engine have no destroyed state, so with a plain pointer only null answers
  // true.
  const PlainDerived plain;
  const PlainBase* through = &plain;
  EXPECT_FALSE(U::IsNullOrDestroyed(through, type));
  EXPECT_EQ(*type, typeid(PlainDerived));
  EXPECT_TRUE(U::IsNullOrDestroyed(static_cast<const PlainBase*>(nullptr), type));
  EXPECT_EQ(type, nullptr);
}

TEST_F(UtilitiesEngineTest, DestroyExtendedRemovesAnEntityAtTheEndOfTheFrameAndPassesOverNull) {
  Start();
  eng::Ref<eng::Entity> e = engine->CreateEntity("Doomed");
  U::DestroyExtended(e.Get());
  // A bare nullptr has no pointee type, so the casts say which kind of pointer is passed. Both
  // calls must do nothing.
  U::DestroyExtended(static_cast<eng::Entity*>(nullptr));
  U::DestroyExtended(static_cast<eng::Component*>(nullptr));
  EXPECT_TRUE(e);
  Frames(1);
  EXPECT_FALSE(e);
}

class ShuffleTest : public ::testing::TestWithParam<int> {};

// Seven items take six draws, from the ranges 0 to 6, 1 to 6 and so on up to 5 to 6. Lists of none
// or one take no draw.
TEST_P(ShuffleTest, MakesExactlyOneDrawPerItemButTheLastAndPermutesTheList) {
  const int n = GetParam();
  std::vector<int> items(static_cast<size_t>(n));
  std::iota(items.begin(), items.end(), 0);
  eng::Random used(77);
  game::IListExtensions::Shuffle(items, used);

  // The same draws by hand: swap in the item at a position from i to the end.
  eng::Random replay(77);
  std::vector<int> expected(static_cast<size_t>(n));
  std::iota(expected.begin(), expected.end(), 0);
  // The upper bound n is exclusive, as the result is used as an index. Writing i + 1 < n instead
  // of subtracting from the count also covers an empty list.
  for (int i = 0; i + 1 < n; ++i) std::swap(expected[static_cast<size_t>(i)], expected[static_cast<size_t>(replay.Range(i, n))]);
  EXPECT_EQ(items, expected);
  // Both generators began at the same seed, so their next values agree only if they have advanced
  // equally far. This catches an extra draw that left the order of the items unchanged.
  EXPECT_EQ(used.Value(), replay.Value()) << "the generators drew a different number of times";
  // Sorting must give back 0 to n - 1, which shows that no item was lost or doubled.
  std::sort(items.begin(), items.end());
  std::vector<int> sorted(static_cast<size_t>(n));
  std::iota(sorted.begin(), sorted.end(), 0);
  EXPECT_EQ(items, sorted);
}

INSTANTIATE_TEST_SUITE_P(Counts, ShuffleTest, ::testing::Values(0, 1, 2, 7, 50),
                         [](const auto& info) { return "Items" + std::to_string(info.param); });

TEST_F(UtilitiesEngineTest, ShuffleDrawsFromTheEnginesGeneratorAndTakesAnyIndexableList) {
  Start();
  // The call without a generator uses the engine's own, so the engine has to be running and seeded
  // first. A separate generator with the same seed then repeats the shuffle.
  engine->Rng().Seed(9);
  std::array<std::string, 4> words{"a", "b", "c", "d"};
  game::IListExtensions::Shuffle(words);
  std::array<std::string, 4> expected{"a", "b", "c", "d"};
  eng::Random same(9);
  game::IListExtensions::Shuffle(expected, same);
  EXPECT_EQ(words, expected);
  // The four words cost three draws on each side; equal next values show that the engine's
  // generator was really the one advanced.
  EXPECT_EQ(engine->Rng().Value(), same.Value());
}

}  // namespace
