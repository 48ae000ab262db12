// Reading of scene and template files: JSON parsing with located syntax errors and limits on file
// size and nesting, and building entities (with their components and fields) from a parsed
// description. Building is all or nothing: on the first error nothing is returned and the message
// names the file, the entity path and the field.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Entity.h"
#include "platform/data/Asset.h"

namespace eng {

class TypeRegistry;
class AssetStore;
struct FieldInfo;

struct ParsedFile {
  nlohmann::json doc;
  std::string error;  // empty on success
};

// Limits every reader of data files applies (documented in docs/writing-scenes.md).
inline constexpr size_t kMaxDataFileBytes = 16u << 20;  // 16 MiB
inline constexpr size_t kMaxJsonNesting = 128;          // objects and lists inside each other

// Reads at most `maxBytes` of a regular file (a symlink to one is followed). FIFOs, devices,
// sockets and folders are refused without blocking. Returns an empty string or what is wrong.
// Every reader of bytes from outside (data files, pictures, fonts, sounds, saves) opens through it.
std::string ReadRegularFile(const std::filesystem::path& file, size_t maxBytes, std::string& out);
// The same for a file that must lie inside `folder`: both are resolved (links followed, "." and
// ".." taken out) and a file that leads outside the folder is refused before it is opened.
std::string ReadRegularFileInside(const std::filesystem::path& folder, const std::filesystem::path& file, size_t maxBytes,
                            std::string& out);
// What is wrong when `file`, resolved, lies outside `folder`, resolved; empty when it is inside
// (a missing file is judged by the part of its path that exists).
std::string OutsideFolderProblem(const std::filesystem::path& folder, const std::filesystem::path& file);

// Reads and parses a JSON file. Never throws: every failure, whatever its cause, becomes `error`.
// Safe to call off the main thread: it touches no engine state.
// `label` is the name used in messages (e.g. "data/scenes/Level1.json").
ParsedFile ReadJsonFile(const std::filesystem::path& file, const std::string& label);
// The same for a file that must lie inside `folder` (see ReadRegularFile).
ParsedFile ReadJsonFileInside(const std::filesystem::path& folder, const std::filesystem::path& file, const std::string& label);
// Parses JSON text. Refused, with the reason in `error`: syntax errors (by line and column),
// numbers too large for a double, nesting deeper than `maxNesting`, and an object that names a
// key twice (with the key and where it is).
ParsedFile ParseJsonText(std::string_view text, const std::string& label, size_t maxNesting = kMaxJsonNesting);

// The build list (data/build_list.json): {"scenes": [{"name": ..., "path": ...}, ...]}.
struct BuildListEntry {
  std::string name;  // a plain name (see IsPlainName)
  std::string path;  // a .json file inside the data folder, relative to it
};
struct BuildListRead {
  std::vector<BuildListEntry> scenes;  // empty when `error` is set: a bad list is refused whole
  std::string error;
};
// Parses a build list. `fixedScenes` are (build index, name) pairs the game needs: once the list
// names one of them, it must hold every one at its index.
BuildListRead ParseBuildList(std::string_view text, const std::string& label,
                             const std::vector<std::pair<int, std::string>>& fixedScenes);
BuildListRead ReadBuildListFile(const std::filesystem::path& file, const std::string& label,
                                const std::vector<std::pair<int, std::string>>& fixedScenes);

struct BuildResult {
  std::vector<std::unique_ptr<Entity>> roots;
  std::string error;  // empty on success
};

struct ReadContext;
// The context codecs use while one file is read: records, enums and assets through the registry
// and the store, entity paths through `resolveEntity`.
ReadContext MakeReadContext(const TypeRegistry& types, AssetStore& assets,
                            std::function<Entity*(std::string_view)> resolveEntity);

// Builds detached entities from a scene description {"entities": [...]}. With `allErrors`, it goes
// on past an error where it can and lists every one (the result is still refused).
BuildResult BuildScene(const nlohmann::json& doc, const std::string& label, const TypeRegistry& types,
                       AssetStore& assets, std::vector<std::string>* allErrors = nullptr);
// (AppliedField, one component field set while a file was built, lives in Asset.h.)

// Builds one detached entity from a template description {"entity": {...}}; with `applied`, also
// lists every field it set, in order.
BuildResult BuildTemplate(const nlohmann::json& doc, const std::string& label, const TypeRegistry& types,
                          AssetStore& assets, std::vector<AppliedField>* applied = nullptr);

}  // namespace eng
