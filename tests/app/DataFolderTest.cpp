// Finding the data folder beside the executable: the installed share folder first, then the build
// tree's `data` link; a folder without a build list does not count, and the error says where it looked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/DataFolder.h"
#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;

TEST(DataFolderTest, PrefersTheInstalledShareFolderThenTheDataLinkBesideTheExecutable) {
  testing_support::TempData root;
  const fs::path bin = root.Dir() / "games";
  const fs::path installed = app::DataFolderCandidates(bin).front();  // the installed layout's folder
  ASSERT_EQ(installed.string().rfind(root.Dir().string(), 0), 0u) << installed;
  fs::create_directories(bin);
  std::string error;

  // Nothing there yet: both places are named in the error.
  EXPECT_EQ(app::FindDataFolder(bin, error), fs::path());
  EXPECT_NE(error.find(installed.string()), std::string::npos) << error;
  EXPECT_NE(error.find((bin / "data").string()), std::string::npos) << error;
  EXPECT_NE(error.find("--data"), std::string::npos) << error;

  // A build tree: `data` next to the executable is a link to the checkout's folder.
  root.Write("checkout/data/build_list.json", "{}");
  fs::create_directory_symlink(root.Dir() / "checkout" / "data", bin / "data");
  EXPECT_EQ(app::FindDataFolder(bin, error), bin / "data");

  // A share folder without a build list is not the data folder; one with it wins over the link.
  fs::create_directories(installed);
  EXPECT_EQ(app::FindDataFolder(bin, error), bin / "data");
  root.Write(fs::relative(installed / "build_list.json", root.Dir()).string(), "{}");
  EXPECT_EQ(app::FindDataFolder(bin, error), installed);

  error.clear();
  EXPECT_EQ(app::FindDataFolder(fs::path(), error), fs::path());
  EXPECT_NE(error.find("--data"), std::string::npos) << error;
}

}  // namespace
