// Live reload of the loaded level when its files change (window mode, --watch).
#include "app/LevelWatch.h"

#include <set>
#include <vector>

#include "game/core/LevelManager.h"
#include "platform/core/Engine.h"
#include "platform/data/Asset.h"
#include "platform/data/DataFile.h"
#include "platform/render/DrawList.h"
#include "platform/services/Log.h"

namespace app {

namespace {

// Notices edits to the running level's files by comparing their write times, and reloads the level
// once a trial build of the new data succeeds. Poll drives this: a newly loaded level goes to
// Watch, which stores a baseline, and on later looks a new result of Stamps is compared with the
// stored one. A failed build leaves its message in error_, where AppendDraw finds it.
constexpr double kLookEvery = 0.25;  // seconds of game time between looks at the files

// Every string in `doc` that names a template file of the data folder.
void TemplatesNamed(const nlohmann::json& doc, const std::filesystem::path& dataDir, std::set<std::string>& out,
                    std::vector<std::string>& todo) {
  // Only the values of an object are visited, not its keys.
  if (doc.is_object() || doc.is_array()) {
    for (const auto& v : doc) TemplatesNamed(v, dataDir, out, todo);
  } else if (doc.is_string()) {
    const std::string& s = doc.get_ref<const std::string&>();
    std::error_code ec;
    if (eng::IsPlainName(s) && !out.count(s) && std::filesystem::is_regular_file(dataDir / "templates" / (s + ".json"), ec)) {
      // Marked before its file is read, so two templates that name each other do not loop. Any
      // string value that matches a template file counts, whichever field holds it.
      out.insert(s);
      todo.push_back(s);
    }
  }
}

}  // namespace

void LevelWatch::Watch(const std::string& level) {
  level_ = level;
  const int index = engine_.BuildIndexOf(level);
  // A level missing from the build list gets an empty path. Stamps then returns an empty map each
  // time, so no change is seen.
  levelFile_ = index >= 0 ? dataDir_ / engine_.BuildList()[index].path : std::filesystem::path();
  stamps_ = Stamps();
}

std::map<std::filesystem::path, std::filesystem::file_time_type> LevelWatch::Stamps() const {
  std::map<std::filesystem::path, std::filesystem::file_time_type> stamps;
  if (levelFile_.empty()) return stamps;
  std::error_code ec;
  // With an error code, a missing file yields the smallest file time instead of throwing, so
  // deleting a file also shows as a change.
  stamps[levelFile_] = std::filesystem::last_write_time(levelFile_, ec);
  std::set<std::string> seen;
  std::vector<std::string> todo;
  const eng::ParsedFile level = eng::ReadJsonFile(levelFile_, levelFile_.generic_string());
  if (level.error.empty()) TemplatesNamed(level.doc, dataDir_, seen, todo);
  // Follows templates through templates: if the level names A and A names B, both files get a
  // stamp. A file that does not parse keeps its own stamp but adds no names.
  while (!todo.empty()) {
    const std::filesystem::path file = dataDir_ / "templates" / (todo.back() + ".json");
    todo.pop_back();
    stamps[file] = std::filesystem::last_write_time(file, ec);
    const eng::ParsedFile t = eng::ReadJsonFile(file, file.generic_string());
    if (t.error.empty()) TemplatesNamed(t.doc, dataDir_, seen, todo);
  }
  return stamps;
}

void LevelWatch::Poll() {
  if (engine_.Time() < nextLook_) return;
  nextLook_ = engine_.Time() + kLookEvery;
  std::string level;
  // If several loaded scenes have "Level" in their name, the last one is watched.
  for (int i = 0; i < engine_.LoadedSceneCount(); ++i)
    if (engine_.LoadedSceneAt(i)->Name().find("Level") != std::string::npos) level = engine_.LoadedSceneAt(i)->Name();
  if (level.empty()) return;
  // A change of level just takes a new baseline; nothing is reloaded.
  if (level != level_) return Watch(level);
  auto now = Stamps();
  // The maps compare paths as well as times, so gaining or losing a template also counts as a
  // change.
  if (now == stamps_) return;
  // Stored before the build, so a broken edit is tried and logged once, and not again until a file
  // changes.
  stamps_ = std::move(now);

  // Built off to the side with fresh templates: a level that does not build leaves the old one.
  eng::AssetStore fresh(dataDir_, engine_.Types());
  const std::string label = levelFile_.generic_string();
  const eng::ParsedFile parsed = eng::ReadJsonFile(levelFile_, label);
  const eng::BuildResult built =
      parsed.error.empty() ? eng::BuildScene(parsed.doc, label, engine_.Types(), fresh) : eng::BuildResult{{}, parsed.error};
  if (!built.error.empty()) {
    error_ = built.error;
    eng::Log::Error("--watch: " + error_ + " (the level stays as it was)");
    return;
  }
  error_.clear();
  game::LevelManager* levels = game::LevelManager::Instance();
  if (!levels) return;
  eng::Log::Info("--watch: " + level_ + " changed on disk; reloading it");
  engine_.Assets().Clear();  // the changed templates are read again
  levels->ReloadLevel();
}

void LevelWatch::AppendDraw(eng::DrawList& list, float screenWidth) const {
  if (error_.empty()) return;
  eng::CanvasItem back;
  back.kind = eng::CanvasItem::Kind::Rect;
  back.min = {0, 0};
  back.size = {screenWidth, 200};
  back.color = {0.55f, 0.05f, 0.05f, 0.9f};
  list.canvas.push_back(back);
  eng::CanvasItem text;
  text.kind = eng::CanvasItem::Kind::Text;
  text.min = {12, 8};
  // Leaves 12 pixels at each side and 8 above and below: on a screen 540 wide the text gets 516 by
  // 184 inside the 200 high panel.
  text.size = {screenWidth - 24, 184};
  text.color = {1, 1, 1, 1};
  text.text = "Data error, level not reloaded:\n" + error_;
  text.fontPixels = 15;
  text.align = -1;
  list.canvas.push_back(text);
}

}  // namespace app
