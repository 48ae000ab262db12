// Tests for the game's random generator: seeds replay exactly (pinned against an independent
// reference of the algorithm), integer ranges are exact and even, float ranges stay in bounds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <vector>

#include "platform/services/Random.h"

namespace eng {
namespace {

using ::testing::ElementsAre;

// Advances the caller's generator by `count` draws, so a second call on the same generator
// continues the sequence instead of repeating it.
std::vector<int> Draws(Random& random, int count, int min, int max) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(random.Range(min, max));
  return values;
}

TEST(RandomTest, SameSeedGivesTheSameSequenceAndReseedingReplaysIt) {
  Random a(42);
  Random b(42);
  std::vector<float> fromA, fromB;
  for (int i = 0; i < 100; ++i) {
    // Summing an integer, a unit and a float draw makes the two generators stay in step across all
    // three kinds, not just within one.
    fromA.push_back(static_cast<float>(a.Range(0, 1000)) + a.Value() + a.Range(-3.0f, 3.0f));
    fromB.push_back(static_cast<float>(b.Range(0, 1000)) + b.Value() + b.Range(-3.0f, 3.0f));
  }
  EXPECT_EQ(fromA, fromB);

  // By now `a` has made 300 draws, so an equal replay also shows that seeding discards whatever
  // state came before.
  a.Seed(7);
  const auto first = Draws(a, 20, 0, 1 << 30);
  a.Seed(7);
  EXPECT_EQ(Draws(a, 20, 0, 1 << 30), first);
}

TEST(RandomTest, DifferentSeedsGiveDifferentSequences) {
  Random a(1);
  Random b(2);
  EXPECT_NE(Draws(a, 10, 0, 1 << 30), Draws(b, 10, 0, 1 << 30));
}

// Values from a separate reference of splitmix64 + xoshiro256** with the same bounded draw; they
// must hold on every platform, so a seed replays the same level layout everywhere.
TEST(RandomTest, SequenceMatchesTheReferenceAlgorithm) {
  // The expected list holds only while the default constructor uses a fixed seed.
  Random defaultSeed;
  EXPECT_THAT(Draws(defaultSeed, 6, 0, 1000000),
              ElementsAre(702921, 520436, 574105, 391328, 697178, 143572));
  // It is the range that reaches below zero here, not the seed.
  Random negative(2024);
  EXPECT_THAT(Draws(negative, 6, -50, 50), ElementsAre(-45, 28, -43, -35, 27, -26));
  Random floats(7);
  // The expected results are whole numbers over 2^24 - 1, here about 0.7006.
  EXPECT_FLOAT_EQ(floats.Value(), 11753722.0f / 16777215.0f);
  EXPECT_FLOAT_EQ(floats.Value(), 4676669.0f / 16777215.0f);
}

struct IntRange {
  int min;
  int max;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// IntRange. The round bracket marks `max` as excluded.
void PrintTo(const IntRange& r, std::ostream* os) { *os << "[" << r.min << ", " << r.max << ")"; }

class RandomIntRangeTest : public ::testing::TestWithParam<IntRange> {};

TEST_P(RandomIntRangeTest, HitsEveryValueFromMinToMaxMinusOneAndNothingElse) {
  const auto [min, max] = GetParam();
  Random random(99);
  std::set<int> seen;
  // The widest range below has ten values, so missing one in 2000 draws has a chance near
  // 0.9^2000, and the fixed seed makes the outcome repeatable.
  for (int i = 0; i < 2000; ++i) seen.insert(random.Range(min, max));
  std::set<int> expected;
  for (int v = min; v < max; ++v) expected.insert(v);
  EXPECT_EQ(seen, expected);
}

// {0, 1} leaves a single possible value, and the last two ranges put results right at the limits
// of int.
INSTANTIATE_TEST_SUITE_P(RandomTest, RandomIntRangeTest,
                         ::testing::Values(IntRange{5, 15}, IntRange{0, 1}, IntRange{-3, 3},
                                           IntRange{-10, -7}, IntRange{INT_MAX - 4, INT_MAX},
                                           IntRange{INT_MIN, INT_MIN + 3}));

TEST(RandomTest, EmptyOrInvertedIntRangeReturnsMin) {
  Random random;
  // For {INT_MAX, INT_MIN} a plain int subtraction of the bounds would overflow, so the order of
  // the bounds matters before their distance.
  const IntRange cases[] = {{3, 3}, {4, 2}, {-1, -5}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MIN}};
  for (const auto [min, max] : cases) EXPECT_EQ(random.Range(min, max), min) << min << ", " << max;
}

TEST(RandomTest, WholeIntRangeDrawsBothSignsWithoutOverflow) {
  Random random(5);
  int negatives = 0;
  for (int i = 0; i < 1000; ++i) {
    // This span is 2^32 - 1, which does not fit in an int.
    const int v = random.Range(INT_MIN, INT_MAX);
    EXPECT_LT(v, INT_MAX);
    negatives += v < 0;
  }
  // About half of 1000 draws should be negative. The standard deviation is near 16, so 100 either
  // way leaves about six of them.
  EXPECT_GT(negatives, 400);
  EXPECT_LT(negatives, 600);
}

TEST(RandomTest, SmallIntRangeIsEvenlySpread) {
  Random random(11);
  std::map<int, int> counts;
  constexpr int kDraws = 30000;
  // Each value is expected 10000 times with a standard deviation near 82, so the tolerance of 400
  // is almost five of them.
  for (int i = 0; i < kDraws; ++i) ++counts[random.Range(0, 3)];
  for (const auto& [value, count] : counts)
    EXPECT_NEAR(count, kDraws / 3, 400) << "value " << value;
}

struct FloatRange {
  float min;
  float max;
};
void PrintTo(const FloatRange& r, std::ostream* os) { *os << "[" << r.min << ", " << r.max << "]"; }

class RandomFloatRangeTest : public ::testing::TestWithParam<FloatRange> {};

TEST_P(RandomFloatRangeTest, StaysWithinTheBoundsAndReachesNearBothEnds) {
  const auto [min, max] = GetParam();
  // The bounds may come in either order, as in {5, -5}, so they are sorted before comparing.
  const float low = std::min(min, max);
  const float high = std::max(min, max);
  Random random(3);
  // Each extreme starts at the opposite bound, so any draw inside the range can replace it.
  float smallest = high;
  float largest = low;
  for (int i = 0; i < 5000; ++i) {
    const float v = random.Range(min, max);
    ASSERT_GE(v, low);
    ASSERT_LE(v, high);
    smallest = std::min(smallest, v);
    largest = std::max(largest, v);
  }
  // Missing the lowest hundredth in 5000 draws has a chance of about 0.99^5000. For {4, 4} the
  // margin is zero, so the draws must equal 4 exactly.
  EXPECT_LE(smallest, low + (high - low) * 0.01f);
  EXPECT_GE(largest, high - (high - low) * 0.01f);
}

INSTANTIATE_TEST_SUITE_P(RandomTest, RandomFloatRangeTest,
                         ::testing::Values(FloatRange{0.0f, 1.0f}, FloatRange{-2.5f, 2.5f},
                                           FloatRange{100.0f, 100.5f}, FloatRange{1e-8f, 1e6f},
                                           FloatRange{4.0f, 4.0f}, FloatRange{5.0f, -5.0f}));

TEST(RandomTest, ValueStaysWithinZeroAndOne) {
  Random random(8);
  for (int i = 0; i < 5000; ++i) {
    const float v = random.Value();
    ASSERT_GE(v, 0.0f);
    // One itself is allowed, unlike the excluded upper bound of the integer ranges.
    ASSERT_LE(v, 1.0f);
  }
}

}  // namespace
}  // namespace eng
