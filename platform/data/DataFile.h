// Reading of scene and template files: JSON parsing with located syntax errors, and building
// entities (with their components and fields) from a parsed description. Building is all or
// nothing: on the first error nothing is returned and the message names the file, the entity
// path and the field.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Entity.h"

namespace eng {

class TypeRegistry;
class AssetStore;
struct FieldInfo;

struct ParsedFile {
  nlohmann::json doc;
  std::string error;  // empty on success
};

// Reads and parses a JSON file. Safe to call off the main thread: it touches no engine state.
// `label` is the name used in messages (e.g. "data/scenes/Level1.json").
ParsedFile ReadJsonFile(const std::filesystem::path& file, const std::string& label);
ParsedFile ParseJsonText(std::string_view text, const std::string& label);

struct BuildResult {
  std::vector<std::unique_ptr<Entity>> roots;
  std::string error;  // empty on success
};

struct ReadContext;
// The context codecs use while one file is read: records, enums and assets through the registry
// and the store, entity paths through `resolveEntity`.
ReadContext MakeReadContext(const TypeRegistry& types, AssetStore& assets,
                            std::function<Entity*(std::string_view)> resolveEntity);

// Builds detached entities from a scene description {"entities": [...]}.
BuildResult BuildScene(const nlohmann::json& doc, const std::string& label, const TypeRegistry& types,
                       AssetStore& assets);
// One component field set while a file was built: its value, and whether decoding it resolved an
// entity path of the file (such a field must be decoded again in a copy, to point into the copy).
struct AppliedField {
  Component* component;
  const FieldInfo* field;
  nlohmann::json value;
  bool namesEntities;
};

// Builds one detached entity from a template description {"entity": {...}}; with `applied`, also
// lists every field it set, in order.
BuildResult BuildTemplate(const nlohmann::json& doc, const std::string& label, const TypeRegistry& types,
                          AssetStore& assets, std::vector<AppliedField>* applied = nullptr);

}  // namespace eng
