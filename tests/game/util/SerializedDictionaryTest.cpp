// The serializable dictionary: its pairs survive being mirrored into lists and rebuilt, later
// keys win, lists of different lengths stop at the shorter, and null keys are passed over.
#include "game/util/SerializedDictionary.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace {

using Dict = game::SerializedDictionary<std::string, int>;
using Plain = std::map<std::string, int>;

// The dictionary's own pairs, without its lists.
const Plain& PairsOf(const Dict& d) { return d; }

TEST(SerializedDictionaryTest, PairsStoredAndLoadedAgainAreTheSame) {
  Dict stored;
  stored["b"] = 2;
  stored["a"] = 1;
  stored.keyData = {"stale"};  // whatever the lists held before is replaced
  stored.OnBeforeSerialize();
  EXPECT_EQ(stored.keyData, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(stored.valueData, (std::vector<int>{1, 2}));

  Dict loaded;
  loaded["old"] = 9;
  loaded.keyData = stored.keyData;
  loaded.valueData = stored.valueData;
  loaded.OnAfterDeserialize();
  EXPECT_EQ(PairsOf(loaded), (Plain{{"a", 1}, {"b", 2}}));
}

struct LoadCase {
  std::string label;
  std::vector<std::string> keys;
  std::vector<int> values;
  std::map<std::string, int> expected;
};

std::ostream& operator<<(std::ostream& out, const LoadCase& c) { return out << c.label; }

class SerializedDictionaryLoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(SerializedDictionaryLoadTest, RebuildsFromTheListsPairByPair) {
  Dict d;
  d.keyData = GetParam().keys;
  d.valueData = GetParam().values;
  d.OnAfterDeserialize();
  EXPECT_EQ(PairsOf(d), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SerializedDictionaryLoadTest,
    ::testing::Values(LoadCase{"AKeyGivenTwiceKeepsTheLaterValue", {"a", "b", "a"}, {1, 2, 3}, {{"a", 3}, {"b", 2}}},
                      LoadCase{"FewerValuesThanKeys", {"a", "b"}, {1}, {{"a", 1}}},
                      LoadCase{"FewerKeysThanValues", {"a"}, {1, 2}, {{"a", 1}}},
                      LoadCase{"Empty", {}, {}, {}}),
    [](const auto& info) { return info.param.label; });

TEST(SerializedDictionaryTest, ANullKeyIsPassedOverWhenLoading) {
  game::SerializedDictionary<std::optional<std::string>, int> d;
  d.keyData = {std::nullopt, "a"};
  d.valueData = {1, 2};
  d.OnAfterDeserialize();
  EXPECT_EQ(d.size(), 1u);
  EXPECT_EQ(d.at("a"), 2);

  game::SerializedDictionary<int, int> numbers;  // 0 is a key like any other
  numbers.keyData = {0};
  numbers.valueData = {5};
  numbers.OnAfterDeserialize();
  EXPECT_EQ(numbers.at(0), 5);
}

}  // namespace
