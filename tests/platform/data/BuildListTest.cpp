// The build list reader on lists a careless or hostile user writes: unknown keys, numbers past a
// double, keys named twice and the game's fixed scenes out of place are refused whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/DataFile.h"
#include "support/EngineFixture.h"

namespace {

// Feeds build lists to the parser together with a table of fixed scenes, here Consent at index 0
// and Boot at index 1, and checks the scenes and the error text that come back. Entry and ListOf
// make well-formed lists from names, while raw strings supply unknown keys, repeated keys and
// oversized numbers. A refused list must return no scenes along with its error. The fixed table
// applies as soon as a list names one of its scenes.
const std::vector<std::pair<int, std::string>> kFixed = {{0, "Consent"}, {1, "Boot"}};

std::string Entry(const std::string& name) {
  // The name is pasted in unescaped, so it must not hold a quote or a backslash unless broken JSON
  // is wanted.
  return R"({"name": ")" + name + R"(", "path": "scenes/)" + name + R"(.json"})";
}
std::string ListOf(const std::vector<std::string>& names) {
  std::string text = R"({"scenes": [)";
  for (size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + Entry(names[i]);
  return text + "]}";
}

struct RefusedList {
  const char* name;
  std::string text;
  std::string error;  // what follows "build_list.json: "
};
// GoogleTest finds this overload through the argument's namespace; without it a failing case would
// be printed as raw bytes.
void PrintTo(const RefusedList& c, std::ostream* out) { *out << c.name; }

class RefusedBuildListTest : public ::testing::TestWithParam<RefusedList> {};

TEST_P(RefusedBuildListTest, IsRefusedWholeWithOneClearReason) {
  const eng::BuildListRead read = eng::ParseBuildList(GetParam().text, "build_list.json", kFixed);
  EXPECT_TRUE(read.scenes.empty());
  // rfind from position 0 can match only at the start, so this is a prefix test and a case may
  // stop before details such as a column number.
  EXPECT_EQ(read.error.rfind("build_list.json: " + GetParam().error, 0), 0u) << read.error;
}

// FixedSceneLast also lacks Boot, yet the error names Consent, the earlier entry of the fixed
// table.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedBuildListTest,
    ::testing::Values(
        RefusedList{"NumberPastADouble", R"({"scenes": [1e400]})", "line 1, column "},
        RefusedList{"UnknownTopKey", R"({"scenes": [], "scenez": []})", "unknown key 'scenez'"},
        RefusedList{"UnknownEntryKey", R"({"scenes": [{"name": "A", "path": "scenes/A.json", "paht": 1}]})",
                    "scenes[0]: unknown key 'paht' (an entry has name and path)"},
        RefusedList{"KeyNamedTwice", R"({"scenes": [{"name": "A", "name": "B", "path": "scenes/A.json"}]})",
                    "the key 'name' appears twice in the object at /scenes/0"},
        RefusedList{"FixedScenesSwapped", ListOf({"Boot", "Consent", "UI"}),
                    "scene 'Consent' must be at scenes[0] (the game needs Consent at 0, Boot at 1)"},
        RefusedList{"OneFixedSceneMissing", ListOf({"Consent", "UI", "Level1"}), "scene 'Boot' must be at scenes[1]"},
        RefusedList{"FixedSceneLast", ListOf({"UI", "Level1", "Consent"}), "scene 'Consent' must be at scenes[0]"},
        RefusedList{"HugeNameIsCut", ListOf({std::string(100000, 'n') + "/"}), "scenes[0]: scene 'nnnn"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuildListTest, AListWithTheFixedScenesInPlaceOrWithoutThemIsTaken) {
  const eng::BuildListRead game = eng::ParseBuildList(ListOf({"Consent", "Boot", "UI"}), "b", kFixed);
  ASSERT_EQ(game.error, "");
  ASSERT_EQ(game.scenes.size(), 3u);
  EXPECT_EQ(game.scenes[2].name, "UI");
  EXPECT_EQ(game.scenes[2].path, "scenes/UI.json");
  // A list that names none of them (a test's or a tool's) is not the game's start-up list.
  EXPECT_EQ(eng::ParseBuildList(ListOf({"Menu", "Level"}), "b", kFixed).error, "");
}

}  // namespace
