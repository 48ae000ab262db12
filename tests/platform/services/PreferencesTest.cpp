// Tests for the preference store: values survive into a new store, the file format, atomic saves,
// keys of any bytes, and how bad files and failed saves are reported and survived.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "platform/services/Log.h"
#include "platform/services/Preferences.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// A file that cannot be opened reads as an empty string, so comparing with non-empty bytes also
// proves that the file exists.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces earlier content, and the stream closes at the end of the statement, so a store opened
// next sees all the bytes. It does not make missing folders.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// The set sorts the names, so tests can compare them with ElementsAre although directory iteration
// has no fixed order. Subfolders are listed but not entered.
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// += appends to the name without a separator, where / would start a new path component:
// "prefs.json" and ".corrupt" give "prefs.json.corrupt". The path is taken by value, so the
// caller's stays as it was.
fs::path WithSuffix(fs::path file, const std::string& suffix) { return file += suffix; }

// Each test gets its own empty folder, removed afterwards. The expected error lines are checked
// through LogCapture, so the console is kept quiet meanwhile.
class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetConsoleEnabled(false);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("crowdrun-prefs-") + test->test_suite_name() + "-" +
                       test->name() + "-" + std::to_string(::getpid());
    // A slash left in the name would make nested folders, and TearDown would remove only the
    // innermost one.
    for (char& c : name) {
      if (c == '/') c = '_';  // parameterised test names contain slashes
    }
    folder_ = fs::temp_directory_path() / name;
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::remove_all(folder_);
    // The switch is shared by the whole process, so it goes back to its default for the tests that
    // follow.
    Log::SetConsoleEnabled(true);
  }

  fs::path folder_;
};

TEST_F(PreferencesTest, ValuesSurviveIntoASecondStoreOnTheSameFile) {
  const fs::path file = folder_ / "prefs.json";
  LogCapture capture;
  {
    // This store is gone before the second one opens, so the values can only have come through the
    // file.
    PreferenceStore store(file);
    store.SetInt("Coin", 3);
    store.SetInt("Coin", 5);
    store.SetInt("LastLevel", 2);
    store.SetInt("Lowest", INT_MIN);
    store.SetInt("Highest", INT_MAX);
    store.SetInt("Gone", 1);
    // The deletion has to reach the file as well; otherwise the second store would bring the key
    // back.
    store.DeleteKey("Gone");
  }
  PreferenceStore reread(file);
  EXPECT_EQ(reread.File(), file);
  EXPECT_EQ(reread.GetInt("Coin"), 5);
  EXPECT_EQ(reread.GetInt("LastLevel"), 2);
  EXPECT_EQ(reread.GetInt("Lowest"), INT_MIN);
  EXPECT_EQ(reread.GetInt("Highest"), INT_MAX);
  EXPECT_FALSE(reread.HasKey("Gone"));
  EXPECT_THAT(capture.Errors(), IsEmpty());
}

TEST_F(PreferencesTest, MissingKeyReadsAsTheDefault) {
  PreferenceStore store(folder_ / "prefs.json");
  store.SetInt("Coin", 3);
  EXPECT_FALSE(store.HasKey("LastLevel"));
  EXPECT_EQ(store.GetInt("LastLevel"), 0);
  // The given default stands in only for a missing key; "Coin" below returns its stored 3 although
  // 7 is offered.
  EXPECT_EQ(store.GetInt("LastLevel", 7), 7);
  EXPECT_EQ(store.GetInt("Coin", 7), 3);
}

TEST_F(PreferencesTest, InMemoryStoreKeepsValuesWithoutAFile) {
  // Without a path there is no file to load or save, and File() returns an empty path.
  PreferenceStore store;
  store.SetInt("Coin", 4);
  EXPECT_TRUE(store.File().empty());
  EXPECT_EQ(store.GetInt("Coin"), 4);
  store.DeleteKey("Coin");
  EXPECT_FALSE(store.HasKey("Coin"));
}

TEST_F(PreferencesTest, FileIsASortedPrettyPrintedJsonObject) {
  const fs::path file = folder_ / "prefs.json";
  PreferenceStore store(file);
  store.SetInt("LastLevel", 2);
  store.SetInt("Coin", 3);
  // The store is still alive here, so the file was written by SetInt itself and not on
  // destruction. "LastLevel" was set first but comes second, which shows the sorting.
  EXPECT_EQ(ReadBytes(file), "{\n  \"Coin\": 3,\n  \"LastLevel\": 2\n}\n");
}

TEST_F(PreferencesTest, SaveCreatesMissingFoldersAndLeavesNoTemporaryFile) {
  const fs::path file = folder_ / "save" / "slot1" / "prefs.json";
  PreferenceStore store(file);
  store.SetInt("Coin", 1);
  store.SetInt("Coin", 2);
  // Two saves ran, one that created the file and one that replaced it, and neither left a
  // temporary beside it.
  EXPECT_THAT(NamesIn(file.parent_path()), ElementsAre("prefs.json"));
}

TEST_F(PreferencesTest, AnyUtf8KeyRoundTrips) {
  // The keys hold characters that JSON must escape, text outside ASCII and JSON's own punctuation.
  // The zero byte needs the explicit length of 10, or the string would end there.
  const std::vector<std::string> keys = {
      "",
      "with space",
      "quote\" and \\backslash",
      "new\nline\ttab",
      std::string("nul\0inside", 10),
      "结算",
      "🎮 level",
      "{}[]:,",
  };
  const fs::path file = folder_ / "prefs.json";
  LogCapture capture;
  {
    PreferenceStore store(file);
    for (std::size_t i = 0; i < keys.size(); ++i) store.SetInt(keys[i], static_cast<int>(i) + 1);
  }
  PreferenceStore reread(file);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Stored values start at 1, so the default of -1 cannot be mistaken for one of them.
    EXPECT_EQ(reread.GetInt(keys[i], -1), static_cast<int>(i) + 1) << "key #" << i;
  }
  EXPECT_THAT(capture.Errors(), IsEmpty());
}

TEST_F(PreferencesTest, KeyThatIsNotUtf8IsKeptInMemoryButNotSaved) {
  const fs::path file = folder_ / "prefs.json";
  // The bytes ff and fe never occur in UTF-8, and JSON text cannot carry them. The second escape
  // ends before "key" because k is not a hex digit.
  const std::string badKey = "bad\xff\xfekey";
  LogCapture capture;
  PreferenceStore store(file);
  store.SetInt("Coin", 3);
  store.SetInt(badKey, 9);
  // Setting the same key again must update the value in memory without a second error line; the
  // check below expects exactly one.
  store.SetInt(badKey, 10);

  EXPECT_EQ(store.GetInt(badKey), 10);
  // The message spells the bad bytes as escapes, so the log line itself stays readable text.
  EXPECT_THAT(capture.Errors(),
              ElementsAre(AllOf(HasSubstr(file.string()), HasSubstr("bad\\xff\\xfekey"))));
  PreferenceStore reread(file);
  EXPECT_EQ(reread.GetInt("Coin"), 3);
  EXPECT_FALSE(reread.HasKey(badKey));
  EXPECT_THAT(capture.Errors(), SizeIs(1));  // the saved file itself is fine
}

// A file refused as a whole, from which no key is kept. The name becomes the end of the test's
// name, so it may hold only letters, digits and underscores.
struct CorruptCase {
  const char* name;
  std::string bytes;
  std::string problem;  // part of the error line

  // gtest finds this through the argument's type and prints the short name instead of the struct's
  // raw bytes.
  friend void PrintTo(const CorruptCase& c, std::ostream* out) { *out << c.name; }
};

// Joins the folder handling of PreferencesTest with GetParam(), so each case runs in a fresh
// folder.
class CorruptFileTest : public PreferencesTest,
                        public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptFileTest, IsReportedOnceMovedAsideUnchangedAndReplacedOnTheNextSave) {
  const CorruptCase& bad = GetParam();
  const fs::path file = folder_ / "prefs.json";
  const fs::path aside = WithSuffix(file, ".corrupt");
  WriteBytes(file, bad.bytes);
  LogCapture capture;

  // Opening the store is enough to read, report and move the file; nothing has been set yet.
  PreferenceStore store(file);
  EXPECT_THAT(capture.Errors(),
              ElementsAre(AllOf(HasSubstr(file.string()), HasSubstr(bad.problem))));
  EXPECT_FALSE(store.HasKey("Coin"));
  EXPECT_EQ(store.GetInt("LastLevel", -1), -1);
  // No key could be kept, so opening writes no replacement; the file returns with the first SetInt
  // below.
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(ReadBytes(aside), bad.bytes);

  store.SetInt("Coin", 9);
  // The expected error is dropped here, so the later check covers only the save's aftermath and
  // the second store.
  capture.Clear();
  PreferenceStore reread(file);
  EXPECT_EQ(reread.GetInt("Coin"), 9);
  EXPECT_FALSE(reread.HasKey("LastLevel"));
  EXPECT_THAT(capture.Errors(), IsEmpty());
  EXPECT_EQ(ReadBytes(aside), bad.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    PreferencesTest, CorruptFileTest,
    ::testing::Values(
        CorruptCase{"SyntaxError", R"({"Coin": 3,, "LastLevel": 2})",
                    "line 1, column 12: syntax error"},
        CorruptCase{"ErrorOnALaterLine", "{\n  \"Coin\": 3\n  \"LastLevel\": 2\n}\n",
                    "line 3, column"},
        CorruptCase{"Truncated", R"({"Coin": 3, "Last)", "syntax error"},
        CorruptCase{"Empty", "", "the file is empty"},
        CorruptCase{"Array", "[3, 2]", "expected a JSON object, found array"},
        CorruptCase{"BareNumber", "3", "expected a JSON object, found number"},
        CorruptCase{"NegativeNumberPastADouble", R"({"Coin": -1e400})", "number overflow"},
        CorruptCase{"NestedPastTheLimit", "{\"Coin\": " + std::string(5000, '[') + std::string(5000, ']') + "}",
                    "nest deeper than"},
        CorruptCase{"OneGoodKeyThenASyntaxError", R"({"Coin": 3, "LastLevel" 2})", "syntax error"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file refused whole for a fault of one key keeps every other key: progress is not reset.
struct OneBadKeyCase {
  // Used as the end of the test's name, so it is limited to letters, digits and underscores.
  const char* name;
  std::string bytes;    // always holds "Coin": 3 and "LastLevel": 2 besides the bad key
  std::string problem;  // part of the error line

  friend void PrintTo(const OneBadKeyCase& c, std::ostream* out) { *out << c.name; }
};

class OneBadKeyTest : public PreferencesTest, public ::testing::WithParamInterface<OneBadKeyCase> {};

// Unlike CorruptFileTest, the rest of the file can still be read, so the good keys are kept and
// written back, while the original goes aside byte for byte.
TEST_P(OneBadKeyTest, MovesTheFileAsideAndKeepsAndSavesEveryOtherKey) {
  const OneBadKeyCase& bad = GetParam();
  const fs::path file = folder_ / "prefs.json";
  WriteBytes(file, bad.bytes);
  LogCapture capture;

  PreferenceStore store(file);
  // One line has to name the file, the fault, the number of keys kept and the new place of the
  // original. The count is 2 in every case, even where two entries are bad.
  EXPECT_THAT(capture.Errors(), ElementsAre(AllOf(HasSubstr(file.string()), HasSubstr(bad.problem),
                                                  HasSubstr("kept its 2 readable keys"),
                                                  HasSubstr("moved aside to " + file.string() + ".corrupt"))));
  EXPECT_EQ(store.GetInt("Coin"), 3);
  EXPECT_EQ(store.GetInt("LastLevel"), 2);
  EXPECT_EQ(ReadBytes(WithSuffix(file, ".corrupt")), bad.bytes);
  // Nothing was set, so the repaired file was written while the store was being opened.
  EXPECT_EQ(ReadBytes(file), "{\n  \"Coin\": 3,\n  \"LastLevel\": 2\n}\n");
  capture.Clear();
  PreferenceStore reread(file);
  EXPECT_EQ(reread.GetInt("LastLevel"), 2);
  EXPECT_THAT(capture.Errors(), IsEmpty());
}

// The bytes ef bf bd are the UTF-8 form of the replacement character U+FFFD, which stands in the
// message for the invalid bytes. A key named twice loses both entries, since "Sound" counts as
// neither 1 nor 0. The value 1e400 is past the largest double, about 1.8e308, and there both "Big"
// and "Small" are dropped.
INSTANTIATE_TEST_SUITE_P(
    PreferencesTest, OneBadKeyTest,
    ::testing::Values(
        OneBadKeyCase{"KeyNotUtf8", "{\"Coin\": 3, \"Bad\xff\xfe\": 7, \"LastLevel\": 2}", "key 'Bad\\xef\\xbf\\xbd"},
        OneBadKeyCase{"KeyNamedTwice", R"({"Coin": 3, "Sound": 1, "LastLevel": 2, "Sound": 0})",
                      "the key 'Sound' appears twice"},
        OneBadKeyCase{"NumberPastADouble", R"({"Coin": 3, "Big": 1e400, "LastLevel": 2, "Small": -1e400})",
                      "number overflow"},
        OneBadKeyCase{"ValueNestedPastTheLimit",
                      "{\"Coin\": 3, \"Deep\": " + std::string(5000, '[') + std::string(5000, ']') + ", \"LastLevel\": 2}",
                      "nest deeper than"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that is valid JSON but has values that are not ints. No case has a usable "LastLevel", so
// "Coin" is the one key left.
struct BadValueCase {
  const char* name;
  std::string bytes;      // "Coin": 3 is always good
  std::string problem;    // part of the error line
};
// A free function works as well as a friend, because it lies in the same namespace as the struct
// and is found through the argument.
void PrintTo(const BadValueCase& c, std::ostream* out) { *out << c.name; }

class BadValueTest : public PreferencesTest, public ::testing::WithParamInterface<BadValueCase> {};

TEST_P(BadValueTest, DropsTheBadKeysKeepsTheGoodOnesAndKeepsTheOriginalAside) {
  const BadValueCase& bad = GetParam();
  const fs::path file = folder_ / "prefs.json";
  WriteBytes(file, bad.bytes);
  LogCapture capture;

  PreferenceStore store(file);
  // ElementsAre with a single matcher demands exactly one line, so several bad keys must share it.
  EXPECT_THAT(capture.Errors(), ElementsAre(AllOf(HasSubstr(file.string()), HasSubstr(bad.problem),
                                                  HasSubstr("prefs.json.corrupt"))));
  EXPECT_EQ(store.GetInt("Coin"), 3);
  EXPECT_FALSE(store.HasKey("LastLevel"));
  EXPECT_EQ(ReadBytes(WithSuffix(file, ".corrupt")), bad.bytes);
  // The good values are saved at once, so the next start reads them without an error.
  EXPECT_EQ(ReadBytes(file), "{\n  \"Coin\": 3\n}\n");
  capture.Clear();
  PreferenceStore reread(file);
  EXPECT_EQ(reread.GetInt("Coin"), 3);
  EXPECT_THAT(capture.Errors(), IsEmpty());
}

// 2147483648 is one above INT_MAX and -2147483649 one below INT_MIN, so both are integers that do
// not fit. 18446744073709551615 is 2^64 - 1 and fits only an unsigned 64-bit type, while 1e30 is
// read as a floating-point number and so is reported as no integer at all. Two bad keys are joined
// by a semicolon in one line, and a key of 100000 bytes is shortened with its length given.
INSTANTIATE_TEST_SUITE_P(
    PreferencesTest, BadValueTest,
    ::testing::Values(
        BadValueCase{"StringValue", R"({"Coin": 3, "LastLevel": "2"})", "key 'LastLevel': expected an integer"},
        BadValueCase{"FractionValue", R"({"Coin": 3, "LastLevel": 2.5})", "key 'LastLevel': expected an integer"},
        BadValueCase{"BoolValue", R"({"LastLevel": true, "Coin": 3})", "key 'LastLevel': expected an integer"},
        BadValueCase{"NullValue", R"({"Coin": 3, "LastLevel": null})", "key 'LastLevel': expected an integer"},
        BadValueCase{"ObjectValue", R"({"Coin": 3, "LastLevel": {"a": 1}})", "key 'LastLevel': expected an integer"},
        BadValueCase{"AboveIntRange", R"({"Coin": 3, "LastLevel": 2147483648})",
                     "key 'LastLevel': 2147483648 is outside the int range"},
        BadValueCase{"BelowIntRange", R"({"Coin": 3, "LastLevel": -2147483649})",
                     "key 'LastLevel': -2147483649 is outside the int range"},
        BadValueCase{"AboveInt64Range", R"({"Coin": 3, "LastLevel": 18446744073709551615})", "outside the int range"},
        BadValueCase{"BeyondEveryIntegerType", R"({"Coin": 3, "LastLevel": 1e30})", "key 'LastLevel': expected an integer"},
        BadValueCase{"TwoBadKeys", R"({"A": "x", "Coin": 3, "LastLevel": false})", "key 'A': expected an integer, found \"x\"; key 'LastLevel'"},
        BadValueCase{"HugeKeyIsCut", "{\"Coin\": 3, \"" + std::string(100000, 'k') + "\": \"x\"}", "kkk... (100000 bytes)': expected"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferencesTest, AStaleTemporaryLinkIsNeverFollowed) {
  const fs::path file = folder_ / "prefs.json";
  const fs::path victim = folder_ / "victim.txt";
  WriteBytes(victim, "keep me");
  // The link bears the plain ".tmp" name, without six characters after it. A save that opened that
  // name for writing would go through the link and overwrite the victim.
  fs::create_symlink(victim, WithSuffix(file, ".tmp"));
  LogCapture capture;

  PreferenceStore store(file);
  store.SetInt("Coin", 5);
  EXPECT_THAT(capture.Errors(), IsEmpty());
  EXPECT_EQ(ReadBytes(victim), "keep me");
  EXPECT_EQ(ReadBytes(file), "{\n  \"Coin\": 5\n}\n");
  // The link is still there, so saving neither used that name nor removed it.
  EXPECT_TRUE(fs::is_symlink(WithSuffix(file, ".tmp")));
}

TEST_F(PreferencesTest, OpeningAStoreRemovesStaleTemporariesOfKilledSaves) {
  const fs::path file = folder_ / "prefs.json";
  WriteBytes(file, "{\"Coin\": 4}");
  for (const char* name : {"prefs.json.tmp.a1B2c3", "prefs.json.tmp.ZZZZZZ"}) {
    WriteBytes(folder_ / name, "{\"Co");
    // A temporary must have some age to count as stale, because a fresh one may belong to a save
    // that is still running.
    fs::last_write_time(folder_ / name, fs::file_time_type::clock::now() - std::chrono::hours(3));
  }
  LogCapture capture;
  PreferenceStore store(file);
  EXPECT_EQ(store.GetInt("Coin"), 4);
  // Opening alone does the cleaning; no value was set before this check.
  EXPECT_THAT(NamesIn(folder_), ElementsAre("prefs.json"));
  EXPECT_THAT(capture.Errors(), IsEmpty());
}

TEST_F(PreferencesTest, ValuesSetTogetherAreStoredInOneWrite) {
  // A folder that cannot be written shows every save as one error line.
  const fs::path file = folder_ / "blocker" / "prefs.json";
  // A regular file where the folder should be makes it impossible to create the folder, so every
  // save fails.
  WriteBytes(folder_ / "blocker", "not a folder");
  std::vector<std::pair<std::string, int>> pairs;
  // Numbers 2000 to 2999 fall on the keys of 0 to 999 again: Key5 gets 5 and then 2005, while
  // Key1999 gets only 1999.
  for (int i = 0; i < 3000; ++i) pairs.emplace_back("Key" + std::to_string(i % 2000), i);
  LogCapture capture;
  PreferenceStore store(file);
  store.SetInts(pairs);
  // One error line means one attempt to save for all 3000 pairs.
  EXPECT_THAT(capture.Errors(), SizeIs(1));
  EXPECT_EQ(store.GetInt("Key5"), 2005);  // a later pair of the same key wins
  EXPECT_EQ(store.GetInt("Key1999"), 1999);

  fs::remove(folder_ / "blocker");
  PreferenceStore saved(folder_ / "prefs.json");
  saved.SetInts(pairs);
  // A temporary store reads the file while the first one still exists, so the values were on disk
  // when SetInts returned.
  EXPECT_EQ(PreferenceStore(folder_ / "prefs.json").GetInt("Key5"), 2005);
}

TEST_F(PreferencesTest, ConcurrentSaversNeverFailAndTheLastOneWins) {
  const fs::path file = folder_ / "prefs.json";
  LogCapture capture;
  std::vector<std::thread> savers;
  for (int t = 0; t < 4; ++t)
    savers.emplace_back([&file, t] {
      // Each thread has a store of its own and so its own set of values. A save replaces the file
      // with what that store knows, so keys of the other threads may be missing at the end.
      PreferenceStore store(file);
      for (int i = 0; i < 200; ++i) store.SetInt("Run" + std::to_string(t), i);
    });
  // The threads refer to the local path, so all must be joined before the test goes on or returns.
  for (auto& s : savers) s.join();
  EXPECT_THAT(capture.Errors(), IsEmpty());
  PreferenceStore last(file);  // whole, and holding some saver's final values
  // The same capture is still listening, so a half-written file would show up here as an error
  // from opening it.
  EXPECT_THAT(capture.Errors(), IsEmpty());
  EXPECT_THAT(NamesIn(folder_), ElementsAre("prefs.json"));
  PreferenceStore after(file);
  after.SetInt("Done", 1);
  EXPECT_EQ(PreferenceStore(file).GetInt("Done"), 1);
}

TEST_F(PreferencesTest, AFileThatIsNotRegularIsRefusedWithoutBlocking) {
  const fs::path file = folder_ / "prefs.json";
  // Opening a FIFO for reading normally waits until someone opens it for writing. A store that did
  // so would hang here instead of failing.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  LogCapture capture;
  PreferenceStore store(file);
  store.SetInt("Coin", 1);
  // There is exactly one line although SetInt follows the opening, so the refusal is not reported
  // a second time on saving.
  EXPECT_THAT(capture.Errors(), ElementsAre(AllOf(HasSubstr(file.string()), HasSubstr("not a regular file"))));
  EXPECT_EQ(fs::status(file).type(), fs::file_type::fifo);
}

TEST_F(PreferencesTest, EarlierCorruptFilesAreNotOverwrittenWhenMovingAside) {
  const fs::path file = folder_ / "prefs.json";
  WriteBytes(WithSuffix(file, ".corrupt"), "first");
  // With ".corrupt" and ".corrupt.1" taken, the next free name is ".corrupt.2", and the error line
  // must name it so that the file can be found.
  WriteBytes(WithSuffix(file, ".corrupt.1"), "second");
  WriteBytes(file, "third");
  LogCapture capture;

  PreferenceStore store(file);
  EXPECT_THAT(capture.Errors(), ElementsAre(HasSubstr("prefs.json.corrupt.2")));
  EXPECT_EQ(ReadBytes(WithSuffix(file, ".corrupt")), "first");
  EXPECT_EQ(ReadBytes(WithSuffix(file, ".corrupt.1")), "second");
  EXPECT_EQ(ReadBytes(WithSuffix(file, ".corrupt.2")), "third");
}

TEST_F(PreferencesTest, PathThatIsAFolderIsLeftAloneAndNothingIsSavedOverIt) {
  const fs::path file = folder_ / "prefs.json";
  fs::create_directory(file);
  LogCapture capture;

  PreferenceStore store(file);
  store.SetInt("Coin", 3);
  EXPECT_EQ(store.GetInt("Coin"), 3);
  // The problem is reported once for opening and setting together, and the value is still kept in
  // memory.
  EXPECT_THAT(capture.Errors(), ElementsAre(HasSubstr(file.string())));
  EXPECT_TRUE(fs::is_directory(file));
  // A folder is not moved aside as a corrupt file would be, and no temporary is left next to it.
  EXPECT_THAT(NamesIn(folder_), ElementsAre("prefs.json"));
}

struct FailedSaveCase {
  const char* name;
  // Relative to the test's folder, because the cases are built before any fixture has made one.
  fs::path relativeFile;
  void (*arrange)(const fs::path& file);  // makes saving `file` fail

  friend void PrintTo(const FailedSaveCase& c, std::ostream* out) { *out << c.name; }
};

class FailedSaveTest : public PreferencesTest,
                       public ::testing::WithParamInterface<FailedSaveCase> {};

TEST_P(FailedSaveTest, LogsTheFileAndKeepsTheValueInMemory) {
  const fs::path file = folder_ / GetParam().relativeFile;
  // The obstacle must be in place before the store opens, since the case is about a path where no
  // save can succeed.
  GetParam().arrange(file);
  LogCapture capture;

  PreferenceStore store(file);
  store.SetInt("Coin", 3);
  EXPECT_EQ(store.GetInt("Coin"), 3);
  // The single line comes from the save: opening a store whose file does not exist yet is not an
  // error.
  EXPECT_THAT(capture.Errors(),
              ElementsAre(AllOf(HasSubstr(file.string()), HasSubstr("could not save"))));
  // exists() also returns false for a path below a regular file, so this check works in the
  // blocked case too.
  EXPECT_FALSE(fs::exists(file));
}

// A name of 250 characters is within the usual limit of 255, but ".tmp." and six more characters
// make the temporary's name 261 long, so creating it fails.
INSTANTIATE_TEST_SUITE_P(
    PreferencesTest, FailedSaveTest,
    ::testing::Values(FailedSaveCase{"FolderIsBlockedByAFile", "blocker/prefs.json",
                                     [](const fs::path& file) {
                                       WriteBytes(file.parent_path(), "not a folder");
                                     }},
                      FailedSaveCase{"TemporaryNameTooLong", std::string(250, 'p'),
                                     [](const fs::path&) {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace eng
