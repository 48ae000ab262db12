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

namespace eng {

class TypeRegistry;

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

// An entity description that copies are built from (data/templates/NAME.json).
class Template : public Asset {
 public:
  const nlohmann::json& Description() const { return description_; }
  const std::string& File() const { return file_; }

 private:
  friend class AssetStore;
  nlohmann::json description_;
  std::string file_;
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
