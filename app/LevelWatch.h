// Live reload for `--watch`: keeps an eye on the file of the loaded level and on every template it
// uses (placed or named by a field, and the ones those use), and when one changes on disk, builds
// the level again off to the side: a good build reloads the level in place; a bad one keeps the
// old level and holds the error for the screen.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace eng {
class Engine;
struct DrawList;
}  // namespace eng

namespace app {

class LevelWatch {
 public:
  LevelWatch(eng::Engine& engine, std::filesystem::path dataDir) : engine_(engine), dataDir_(std::move(dataDir)) {}

  // Call once a frame; looks at the files a few times a second.
  void Poll();
  // The error of the last changed build that failed; empty once a build succeeds.
  const std::string& Error() const { return error_; }
  // Draws the error, if there is one, as a banner over the top of the screen.
  void AppendDraw(eng::DrawList& list, float screenWidth) const;

 private:
  std::map<std::filesystem::path, std::filesystem::file_time_type> Stamps() const;
  void Watch(const std::string& level);

  eng::Engine& engine_;
  std::filesystem::path dataDir_;
  std::string level_;  // the level scene being watched
  std::filesystem::path levelFile_;
  std::map<std::filesystem::path, std::filesystem::file_time_type> stamps_;
  double nextLook_ = 0;
  std::string error_;
};

}  // namespace app
