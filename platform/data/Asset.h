// Assets: designer-edited data objects that are not entities (a level list, say) and entity
// templates, both read from JSON files under the data folder and found by name. The store loads
// each once and hands out the same shared object afterwards.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace eng {

class AssetStore;
class Component;
class Entity;
class TypeRegistry;
struct FieldInfo;

// Prefix rewrites applied in order to an entity path before it is looked up: a field decoded in a
// placed template names "/Gate/Mesh"; in the file that placed it at "/Level/Gate3" the same entity
// is "/Level/Gate3/Mesh". A path that does not start with a rewrite's prefix names nothing.
using PathRewrites = std::vector<std::pair<std::string, std::string>>;
// The path `path` reads as after `rewrites`; an empty string when it leaves the rewritten part.
std::string RewritePath(std::string_view path, const PathRewrites& rewrites);

// One component field set while a file was built: its value, and whether decoding it resolved an
// entity path of the file (such a field must be decoded again in a copy, to point into the copy).
struct AppliedField {
  Component* component;
  const FieldInfo* field;
  nlohmann::json value;
  bool namesEntities;
  PathRewrites rewrites;  // set for fields of a placed template (see RewritePath)
};

class Asset {
 public:
  virtual ~Asset() = default;
  const std::string& Name() const { return name_; }
  // Called once its fields have been read: what makes the values unusable together (the asset is
  // then refused with that reason), or an empty string.
  virtual std::string Check() const { return {}; }
  // Called once its fields have been read and checked.
  virtual void OnLoaded() {}

 private:
  friend class AssetStore;
  std::string name_;
};

// An entity description that copies are built from (data/templates/NAME.json). The file is decoded
// once, when the template is first named, into a prototype: a detached entity tree that is in no
// scene and never runs a hook. A copy copies the prototype's entities and components (each type
// with its copy function; see CopiesFromPrototype in TypeRegistry.h) and decodes again only the
// fields that name entities of the template, so that they point into the copy. A template may place
// other templates (instances, see DataFile.h); their entities are part of its prototype.
class Template : public Asset {
 public:
  Template();
  ~Template() override;

  const nlohmann::json& Description() const { return description_; }
  const std::string& File() const { return file_; }
  const Entity& Prototype() const { return *prototype_; }

  // A detached copy of the prototype (in no scene; no hook has run); nullptr with `error` when a
  // field cannot be decoded again.
  std::unique_ptr<Entity> BuildCopy(const TypeRegistry& types, AssetStore& assets, std::string& error) const;

  // What placing a copy in another file needs besides the copy: every entity of the copy by its
  // path inside the template ("/Root/Child"), and every field set on the copy (in the copy's
  // components), so that a template placing this one can copy it again in turn.
  struct CopyParts {
    std::map<std::string, Entity*> paths;
    std::vector<AppliedField> fields;
  };
  std::unique_ptr<Entity> BuildCopy(const TypeRegistry& types, AssetStore& assets, std::string& error,
                                    CopyParts* parts) const;

 private:
  friend class AssetStore;
  struct FieldSource {
    const Component* component;  // in the prototype
    const FieldInfo* field;
    nlohmann::json value;
    bool namesEntities;
    PathRewrites rewrites;  // for fields of placed templates: how their paths read in this one
  };
  nlohmann::json description_;
  std::string file_;
  std::unique_ptr<Entity> prototype_;
  std::vector<FieldSource> fields_;  // every field the file sets, in decode order
};

class AssetStore {
 public:
  AssetStore(std::filesystem::path dataDir, const TypeRegistry& types) : dataDir_(std::move(dataDir)), types_(types) {}

  // Loads data/assets/NAME.json (or data/templates/NAME.json for a Template) once; nullptr with
  // `error` naming the file and the problem when it cannot. A name is never a path: it may hold
  // only letters, digits, '_', '-' and '.' (not leading).
  std::shared_ptr<Asset> Load(std::type_index type, std::string_view name, std::string& error);
  template <class A>
  std::shared_ptr<A> Load(std::string_view name, std::string& error) {
    return std::dynamic_pointer_cast<A>(Load(typeid(A), name, error));
  }
  void Clear() { cache_.clear(); }

 private:
  std::filesystem::path dataDir_;
  const TypeRegistry& types_;
  std::map<std::string, std::shared_ptr<Asset>, std::less<>> cache_;
  std::set<std::string, std::less<>> inProgress_;  // files being read, to catch ones that refer to themselves
};

// True when `name` is a plain file-name stem (see AssetStore::Load).
bool IsPlainName(std::string_view name);

}  // namespace eng
