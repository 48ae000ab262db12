// The build list reader: the scenes the game may load, in build-index order, each a plain name and
// a .json path inside the data folder; anything else refuses the whole list with one error.
#include <set>
#include <unordered_map>

#include "platform/data/Asset.h"
#include "platform/data/DataFile.h"
#include "platform/data/FieldCodec.h"

namespace eng {

namespace {

// Each refusal leaves the scene list empty, so a caller gets either the whole list or an error,
// not the entries read before the bad one.
BuildListRead Refuse(std::string error) { return BuildListRead{{}, std::move(error)}; }

// Judges the text of the path alone, without touching the disk. "maps/a.json" passes;
// "maps/../a.json" is refused even though it would land inside, and so is "a.JSON", because the
// extension must match exactly. Whole path parts are compared, so "a..b.json" is fine.
bool StaysInside(const std::string& path) {
  const std::filesystem::path p(path);
  if (path.empty() || p.is_absolute() || p.extension() != ".json") return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

BuildListRead FromDocument(const nlohmann::json& doc, const std::string& label,
                           const std::vector<std::pair<int, std::string>>& fixedScenes) {
  // The order of the tests matters: reading a missing key from a const document is undefined, so
  // contains() has to come first.
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
    return Refuse(label + ": expected an object with a list \"scenes\"");
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "scenes") return Refuse(label + ": unknown key '" + Clip(it.key()) + "' (the list has only \"scenes\")");

  BuildListRead read;
  const auto& scenes = doc["scenes"];
  std::unordered_map<std::string, size_t> listedAt;  // name -> position, so a long list stays linear
  listedAt.reserve(scenes.size());
  for (size_t i = 0; i < scenes.size(); ++i) {
    const auto& s = scenes[i];
    const std::string where = label + ": scenes[" + std::to_string(i) + "]: ";
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("path") || !s["path"].is_string())
      return Refuse(where + "expected {\"name\": ..., \"path\": ...}");
    for (auto it = s.begin(); it != s.end(); ++it)
      if (it.key() != "name" && it.key() != "path")
        return Refuse(where + "unknown key '" + Clip(it.key()) + "' (an entry has name and path)");
    BuildListEntry e{s["name"].get<std::string>(), s["path"].get<std::string>()};
    if (!IsPlainName(e.name) || !StaysInside(e.path))
      return Refuse(where + "scene '" + Clip(e.name) + "' must have a plain name and a .json path inside the data folder");
    // Names must be unique. With A, B, A the third emplace fails and returns the first entry, so
    // the message for scenes[2] points at scenes[0].
    if (const auto [at, fresh] = listedAt.emplace(e.name, i); !fresh)
      return Refuse(where + "scene '" + e.name + "' is already listed at scenes[" + std::to_string(at->second) + "]");
    read.scenes.push_back(std::move(e));
  }

  bool namesAFixedScene = false;
  for (const auto& [index, name] : fixedScenes) namesAFixedScene = namesAFixedScene || listedAt.count(name) > 0;
  // A list that names no fixed scene is accepted as it is, but naming one demands them all. With
  // Menu at 0 and Game at 1 required, the list Menu, Arena is refused because Arena stands where
  // Game must be.
  if (namesAFixedScene)
    for (const auto& [index, name] : fixedScenes) {
      // The range tests guard the indexing after them. A position here equals the position in the
      // file, since a bad entry refuses the list instead of being skipped.
      const bool inPlace = index >= 0 && static_cast<size_t>(index) < read.scenes.size() && read.scenes[index].name == name;
      if (!inPlace) {
        std::string order;
        for (const auto& [i, n] : fixedScenes) order += (order.empty() ? "" : ", ") + n + " at " + std::to_string(i);
        return Refuse(label + ": scene '" + name + "' must be at scenes[" + std::to_string(index) + "] (the game needs " +
                      order + ")");
      }
    }
  return read;
}

}  // namespace

BuildListRead ParseBuildList(std::string_view text, const std::string& label,
                             const std::vector<std::pair<int, std::string>>& fixedScenes) {
  ParsedFile parsed = ParseJsonText(text, label);
  // The parser has already put the label in front of its error, so it is passed on unchanged.
  if (!parsed.error.empty()) return Refuse(parsed.error);
  return FromDocument(parsed.doc, label, fixedScenes);
}

BuildListRead ReadBuildListFile(const std::filesystem::path& file, const std::string& label,
                                const std::vector<std::pair<int, std::string>>& fixedScenes) {
  // The folder is the file's own parent, so a link that resolves to somewhere outside that folder
  // is refused.
  ParsedFile parsed = ReadJsonFileInside(file.parent_path(), file, label);
  if (!parsed.error.empty()) return Refuse(parsed.error);
  return FromDocument(parsed.doc, label, fixedScenes);
}

}  // namespace eng
