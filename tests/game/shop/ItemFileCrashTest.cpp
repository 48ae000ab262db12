// Saves that die halfway: a child process saves the shop over and over and is killed at random
// moments (after a random number of saves, or once its temporary file holds a random number of
// bytes); the item file must always be the old one or the new one. A save that runs out of room
// (a file size limit in a child) must fail cleanly.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "game/shop/ShopManager.h"
#include "support/EngineFixture.h"

using namespace testing_support;
using game::ItemDatabase;
using game::ShopManager;

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A database large enough that writing it takes many pages.
ItemDatabase Numbered(int count, int priceOffset) {
  ItemDatabase db;
  for (int i = 0; i < count; ++i) db.list.push_back({"Item " + std::to_string(i), i + priceOffset, i % 3 == 0});
  return db;
}

// The size of the first temporary file beside `file`, or -1 when there is none.
// The temporary files beside `file` (the unfinished saves of killed rounds stay behind).
std::set<std::string> Temporaries(const fs::path& file) {
  std::set<std::string> names;
  std::error_code ec;
  const std::string prefix = file.filename().string() + ".tmp.";
  for (const auto& entry : fs::directory_iterator(file.parent_path(), ec))
    if (entry.path().filename().string().starts_with(prefix)) names.insert(entry.path().filename().string());
  return names;
}

// The size of the save under way: a temporary file not among `earlier`, or -1.
long TemporaryFileSize(const fs::path& file, const std::set<std::string>& earlier) {
  std::error_code ec;
  const std::string prefix = file.filename().string() + ".tmp.";
  for (const auto& entry : fs::directory_iterator(file.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix) || earlier.count(name)) continue;
    const auto size = fs::file_size(entry.path(), ec);
    if (!ec) return static_cast<long>(size);
  }
  return -1;
}

// Kills and reaps a child that a failed assertion left running.
struct ChildGuard {
  pid_t pid = -1;
  ~ChildGuard() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

class ItemFileCrashTest : public ::testing::Test {
 protected:
  ItemFileCrashTest() { data.Write("build_list.json", R"({"scenes": []})"); }
  fs::path SavedFile() const { return save.Dir() / game::kItemFileRelativePath; }

  // In a child: a shop over the save folder that saves `a` and `b` in turn forever, writing one
  // byte to `ready` after each save. Never returns.
  [[noreturn]] void SaveForever(int ready, const ItemDatabase& a, const ItemDatabase& b) {
    eng::Log::SetConsoleEnabled(false);
    auto engine = MakeEngine(data.Dir(), save.Dir());
    ShopManager* shop = engine->CreateEntity("Shop")->AddComponent<ShopManager>();
    for (int i = 0;; ++i) {
      shop->itemDB = i % 2 ? a : b;
      shop->SaveItems();
      if (::write(ready, "s", 1) != 1) ::_exit(3);
    }
  }

  TempData data;
  TempData save;
};

TEST_F(ItemFileCrashTest, AProcessKilledAtRandomMomentsWhileSavingLeavesTheOldFileOrTheNewOne) {
  const ItemDatabase a = Numbered(1000, 0), b = Numbered(1000, 1);
  const std::string bytesA = game::WriteItemFile(a), bytesB = game::WriteItemFile(b);
  save.Write(game::kItemFileRelativePath, bytesA);
  std::mt19937 random(20261223);
  int killedMidWrite = 0;

  for (int round = 0; round < 40; ++round) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeEnds[0]);
      SaveForever(pipeEnds[1], a, b);
    }
    ChildGuard guard{child};
    ::close(pipeEnds[1]);
    // Let a random number of saves finish first.
    const int saves = static_cast<int>(random() % 4);
    for (int i = 0; i < saves; ++i) {
      char byte;
      ASSERT_EQ(::read(pipeEnds[0], &byte, 1), 1) << "the saving child died";
    }
    // Odd rounds: kill at once, somewhere in the next save. Even rounds: kill once the temporary
    // file holds a random number of bytes.
    if (round % 2 == 0) {
      const long target = static_cast<long>(random() % bytesA.size());
      const std::set<std::string> earlier = Temporaries(SavedFile());  // left by killed rounds
      ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
      int savesSeen = 0;
      bool reached = false;
      while (!reached && savesSeen < 50) {
        reached = TemporaryFileSize(SavedFile(), earlier) >= target;
        char byte;
        savesSeen += ::read(pipeEnds[0], &byte, 1) == 1;
      }
      killedMidWrite += reached;
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    guard.pid = -1;
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
    ::close(pipeEnds[0]);

    const std::string bytes = ReadBytes(SavedFile());
    ASSERT_TRUE(bytes == bytesA || bytes == bytesB) << "round " << round << ": the file holds " << bytes.size()
                                                    << " bytes that are neither save";
  }
  EXPECT_EQ(killedMidWrite, 20);
  // Kills that landed before a rename left their unfinished temporary file beside the intact one.
  int leftOver = 0;
  for (const auto& entry : fs::directory_iterator(SavedFile().parent_path()))
    leftOver += entry.path().filename().string().starts_with("item_data.xml.tmp.");
  EXPECT_GT(leftOver, 0);

  // The surviving file loads as it is.
  eng::LogCapture log;
  auto engine = MakeEngine(data.Dir(), save.Dir());
  ShopManager* shop = engine->CreateEntity("Shop")->AddComponent<ShopManager>();
  EXPECT_TRUE(shop->itemDB == a || shop->itemDB == b);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(ItemFileCrashTest, ASaveThatRunsOutOfRoomFailsWithAnErrorAndLeavesTheFileAsItWas) {
  const ItemDatabase small = Numbered(2, 0);
  save.Write(game::kItemFileRelativePath, game::WriteItemFile(small));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Files of this process may hold at most 4 KiB from here on, as on a full disk.
    eng::Log::SetConsoleEnabled(false);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
    eng::LogCapture log;
    auto engine = MakeEngine(data.Dir(), save.Dir());
    ShopManager* shop = engine->CreateEntity("Shop")->AddComponent<ShopManager>();
    if (shop->itemDB != small) ::_exit(11);
    const ItemDatabase large = Numbered(500, 0);
    shop->itemDB = large;
    shop->SaveItems();
    if (shop->itemDB != large) ::_exit(12);
    if (ReadBytes(SavedFile()) != game::WriteItemFile(small)) ::_exit(13);
    if (log.Errors().size() != 1 || log.Errors()[0].find(": could not save: cannot write ") == std::string::npos) ::_exit(14);
    if (TemporaryFileSize(SavedFile(), {}) != -1) ::_exit(15);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: not loaded, 12: memory lost, 13: file changed, "
                                       "14: no error line, 15: temporary file left";
}

}  // namespace
