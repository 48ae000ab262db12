// The atomic writer: targets that are not regular files are refused untouched, a write that the
// disk cuts short fails and leaves nothing behind, and stale temporaries of killed saves are
// removed while everything else beside them is kept.
#include "platform/services/AtomicFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace eng {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Gives each test an empty folder of its own in the system's temporary directory. The test's name
// and the process id are part of the folder's name, so tests running side by side do not see each
// other's files, and Names() can list exactly what one test left behind.
class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() /
              (std::string("crowdrun-atomic-") + test->name() + "-" + std::to_string(::getpid()));
    // A folder of the same name may remain from a run that was killed before TearDown, so it is
    // emptied first; remove_all does not mind a missing path.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Directory iteration has no fixed order, so the names go into a set that compares the same way
  // every time. A link is listed under its own name.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.insert(entry.path().filename().string());
    return names;
  }
  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The unnamed stream is closed at the end of the statement, so the bytes are in the file before
  // the next line runs.
  static void Write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

  fs::path folder_;
};

TEST_F(AtomicFileTest, ATargetThatIsNotARegularFileIsRefusedAndLeftAsItWas) {
  const fs::path victim = folder_ / "victim";
  Write(victim, "keep me");
  struct Case {
    const char* name;
    // Lambdas that capture nothing convert to this plain function pointer; the victim is passed in
    // because only the link case needs it.
    void (*arrange)(const fs::path& target, const fs::path& victim);
    const char* reason;
    fs::file_type after;
  };
  const Case cases[] = {
      {"link", [](const fs::path& t, const fs::path& v) { fs::create_symlink(v, t); }, "is a symbolic link",
       fs::file_type::symlink},
      {"fifo", [](const fs::path& t, const fs::path&) { ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); },
       "is not a regular file (a device, FIFO or socket)", fs::file_type::fifo},
      {"folder", [](const fs::path& t, const fs::path&) { fs::create_directory(t); }, "is a folder",
       fs::file_type::directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = folder_ / c.name;
    c.arrange(target, victim);
    // The result is empty on success and holds the error text on failure, so a true value here
    // means the write was refused.
    const auto failure = WriteFileAtomically(target, "new bytes");
    ASSERT_TRUE(failure);
    EXPECT_THAT(*failure, HasSubstr(target.string() + ": " + c.reason));
    // symlink_status looks at the link itself. Following it would report the regular victim file
    // and hide a replaced link.
    EXPECT_EQ(fs::symlink_status(target).type(), c.after);
    EXPECT_EQ(Read(victim), "keep me");
  }
  EXPECT_EQ(Names(), (std::set<std::string>{"victim", "link", "fifo", "folder"}));
}

TEST_F(AtomicFileTest, AWriteTheDiskCutsShortFailsAndLeavesTheOldFileAndNoTemporary) {
  const fs::path file = folder_ / "out.bin";
  Write(file, "old");
  // The file size limit stands in for a full disk: write() stops short with an error.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards. With SIGXFSZ ignored, a write past 4096 bytes returns an error instead of
  // ending the process.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto failure = WriteFileAtomically(file, std::string(20000, 'x'));
  // The limit holds for the whole process, so it is lifted before the checks, whose own output
  // might go to a file.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
  ASSERT_TRUE(failure);
  EXPECT_THAT(*failure, HasSubstr("cannot write"));
  EXPECT_EQ(Read(file), "old");
  EXPECT_EQ(Names(), std::set<std::string>{"out.bin"});
}

TEST_F(AtomicFileTest, AMissingFolderIsAnErrorWhenItMustExist) {
  const fs::path file = folder_ / "none" / "out.png";
  const auto failure = WriteFileAtomically(file, "x", MissingFolder::Refuse);
  ASSERT_TRUE(failure);
  EXPECT_THAT(*failure, HasSubstr("no folder " + (folder_ / "none").string()));
  EXPECT_FALSE(fs::exists(folder_ / "none"));
  EXPECT_FALSE(WriteFileAtomically(file, "x"));  // the default makes it
  EXPECT_EQ(Read(file), "x");
}

TEST_F(AtomicFileTest, StaleTemporariesOfOurOwnNamingAreRemovedAndNothingElse) {
  const fs::path file = folder_ / "item_data.xml";
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  // A stale name is the target's name, ".tmp." and exactly six letters or digits. The kept names
  // each miss this in one way: "ab12" has four characters, "abc1234" seven, "ab-12_" has six but
  // with punctuation, and "other.xml" is another target.
  const char* stale[] = {"item_data.xml.tmp.AbC123", "item_data.xml.tmp.zzzzzz"};
  const char* kept[] = {"item_data.xml",           "item_data.xml.tmp.ab12",    "item_data.xml.tmp.abc1234",
                        "item_data.xml.tmp.ab-12_", "other.xml.tmp.AbC123",      "item_data.xml.corrupt",
                        "item_data.xml.tmp"};
  for (const char* name : stale) Write(folder_ / name, "half");
  for (const char* name : kept) Write(folder_ / name, "mine");
  // Ageing comes before the next two entries are made: the fresh file must keep its present time,
  // and last_write_time would follow the link to its target.
  for (const auto& entry : fs::directory_iterator(folder_)) fs::last_write_time(entry.path(), old);
  Write(folder_ / "item_data.xml.tmp.NOWnow", "a save running now");  // too fresh to be stale
  // The link has a matching name and leads to an hour-old file, so only its being a link can keep
  // it.
  fs::create_symlink(folder_ / "item_data.xml", folder_ / "item_data.xml.tmp.LINK00");

  EXPECT_EQ(RemoveStaleTemporaries(file), 2);
  std::set<std::string> expected(std::begin(kept), std::end(kept));
  expected.insert({"item_data.xml.tmp.NOWnow", "item_data.xml.tmp.LINK00"});
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(Read(file), "mine");
  EXPECT_EQ(RemoveStaleTemporaries(folder_ / "missing" / "x.json"), 0);
}

TEST_F(AtomicFileTest, TheSaveListenerHearsOfEachCompletedSaveAndOfNoRefusedOne) {
  std::vector<fs::path> heard;
  SetSaveListener([&](const fs::path& file) { heard.push_back(file); });
  const fs::path file = folder_ / "prefs.json";
  EXPECT_FALSE(WriteFileAtomically(file, "one"));
  EXPECT_FALSE(WriteFileAtomically(file, "two"));
  fs::create_directory(folder_ / "a folder");
  EXPECT_TRUE(WriteFileAtomically(folder_ / "a folder", "refused"));
  EXPECT_TRUE(WriteFileAtomically(folder_ / "missing" / "x", "refused", MissingFolder::Refuse));
  // The listener refers to the local vector, so it has to be taken out before the test returns.
  SetSaveListener(nullptr);
  EXPECT_FALSE(WriteFileAtomically(file, "three"));
  // Two entries stand for "one" and "two"; the two refused writes and "three", written after the
  // listener was cleared, add none.
  EXPECT_EQ(heard, (std::vector<fs::path>{file, file}));
}

}  // namespace
}  // namespace eng
