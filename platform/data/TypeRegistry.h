// The registry of data-facing types: components, assets and plain records register their
// designer-set fields by name (type-checked when a file sets them) and the operations that data
// may call by name (controls, delayed calls, animation events). Enums register their value names,
// and the game names the scenes it needs at fixed places of the build list.
// A registration mistake (a name or type registered twice, a base that is never registered)
// throws std::logic_error at start-up, when the engine is made. A class may name its base before
// the base is registered (modules and game folders register in any order): bases are resolved
// once everything is listed (ResolveBases).
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/Component.h"
#include "platform/data/Asset.h"
#include "platform/data/FieldCodec.h"

namespace eng {

struct FieldInfo {
  std::string name;
  // Decodes the value into the object's field (object: a Component*, an Asset* or the record); returns an empty string or the reason it failed.
  std::function<std::string(void* object, const nlohmann::json& value, ReadContext& ctx)> apply;
  // The field's current value as a file would write it (object as for `apply`).
  std::function<nlohmann::json(const void* object, const WriteContext& ctx)> encode;
};

enum class ArgKind { None, Int, Float, Bool, String };
std::string_view ArgKindName(ArgKind kind);
// The argument kind an OpArg holds.
ArgKind ArgKindOf(const OpArg& arg);

struct OperationInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const OpArg&)> call;
};

// Whether copies of a template copy components of type C from the decoded prototype (with C's copy
// constructor) instead of decoding their fields again. Specialise as false for a type whose copy
// constructor cannot be used (say, one that keeps pointers to itself).
template <class C>
struct CopiesFromPrototype : std::bool_constant<std::is_copy_constructible_v<C> && !std::is_abstract_v<C>> {};

struct ClassInfo {
  enum class Kind { Component, Asset, Record } kind = Kind::Component;
  std::string name;
  std::type_index type = typeid(void);
  const ClassInfo* base = nullptr;
  // A base named before it was registered, with its name for messages, until ResolveBases.
  std::optional<std::type_index> pendingBase;
  std::string pendingBaseName;
  std::function<std::unique_ptr<Component>()> makeComponent;
  // A copy of a prototype component of this type (unset: copies are decoded field by field).
  std::function<std::unique_ptr<Component>(const Component&)> copyComponent;
  std::function<std::shared_ptr<Asset>()> makeAsset;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  // The object's running state that no field holds (a body's velocity, an animator's state), for
  // snapshots; empty when the type has none. `object` as for FieldInfo::encode.
  std::function<nlohmann::ordered_json(const void* object)> encodeRuntime;

  // Own entries first, then the base class's.
  const FieldInfo* FindField(std::string_view n) const;
  const OperationInfo* FindOperation(std::string_view n) const;
  bool IsA(const ClassInfo& other) const;
};

template <class C>
class ClassBuilder;

class TypeRegistry {
 public:
  template <class C>
  ClassBuilder<C> AddComponentType(std::string name) {
    ClassInfo& info = Add(ClassInfo::Kind::Component, std::move(name), typeid(C));
    if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>)
      info.makeComponent = [] { return std::unique_ptr<Component>(new C()); };
    if constexpr (CopiesFromPrototype<C>::value)
      info.copyComponent = [](const Component& c) { return std::unique_ptr<Component>(new C(static_cast<const C&>(c))); };
    return ClassBuilder<C>(*this, info);
  }
  template <class C>
  ClassBuilder<C> AddAssetType(std::string name) {
    ClassInfo& info = Add(ClassInfo::Kind::Asset, std::move(name), typeid(C));
    info.makeAsset = [] { return std::shared_ptr<Asset>(std::make_shared<C>()); };
    return ClassBuilder<C>(*this, info);
  }
  template <class C>
  ClassBuilder<C> AddRecordType(std::string name) {
    return ClassBuilder<C>(*this, Add(ClassInfo::Kind::Record, std::move(name), typeid(C)));
  }
  template <class E>
  void AddEnumType(std::string name, std::vector<std::pair<std::string, int>> values) {
    AddEnum(std::type_index(typeid(E)), EnumInfo{std::move(name), std::move(values)});
  }

  // A scene the game needs at a fixed build index (the build list is checked against these).
  void FixSceneAt(int buildIndex, std::string name) { fixedScenes_.emplace_back(buildIndex, std::move(name)); }
  const std::vector<std::pair<int, std::string>>& FixedScenes() const { return fixedScenes_; }
  // Where the game lists more scenes than the build list names (its level list): given the data
  // folder, the (name, path) pairs to put at the end of the build list when they are not on it.
  // It reports nothing: a list that cannot be read adds nothing, and its reader says what is wrong.
  using SceneSource = std::function<std::vector<std::pair<std::string, std::string>>(const std::filesystem::path& dataDir)>;
  void AddSceneSource(SceneSource source) { sceneSources_.push_back(std::move(source)); }
  const std::vector<SceneSource>& SceneSources() const { return sceneSources_; }

  const ClassInfo* Find(std::string_view name) const;
  const ClassInfo* Find(std::type_index type) const;
  // The registered name of a type, or its compiler name when it was never registered.
  std::string NameOf(std::type_index type) const;
  // Links every class to a base it named before the base was registered; throws
  // std::logic_error naming the first class whose base is still not registered.
  void ResolveBases();

  struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, int>> values;
  };
  const EnumInfo* FindEnum(std::type_index type) const;

  // Encoders for records and enums, for the codecs' Encode.
  WriteContext MakeWriteContext() const;
  // Every field of `info` and its bases (bases first), by name, as a file would write them;
  // `object` as for FieldInfo::encode.
  nlohmann::ordered_json EncodeFields(const ClassInfo& info, const void* object, const WriteContext& ctx) const;
  // The running state of `object` from the nearest of `info` and its bases that registers one,
  // or null when none does.
  nlohmann::ordered_json EncodeRuntime(const ClassInfo& info, const void* object) const;

 private:
  ClassInfo& Add(ClassInfo::Kind kind, std::string name, std::type_index type);
  void AddEnum(std::type_index type, EnumInfo info);
  std::vector<std::unique_ptr<ClassInfo>> classes_;
  std::map<std::string, ClassInfo*, std::less<>> byName_;
  std::map<std::type_index, ClassInfo*> byType_;
  std::map<std::type_index, EnumInfo> enums_;
  std::vector<std::pair<int, std::string>> fixedScenes_;
  std::vector<SceneSource> sceneSources_;
};

template <class C>
class ClassBuilder {
 public:
  ClassBuilder(TypeRegistry& registry, ClassInfo& info) : registry_(registry), info_(info) {}

  // Inherit the fields and operations of a base class: at once when the base is registered
  // already, otherwise when TypeRegistry::ResolveBases runs.
  template <class B>
  ClassBuilder& Base() {
    static_assert(std::is_base_of_v<B, C>);
    info_.base = registry_.Find(typeid(B));
    if (!info_.base) {
      info_.pendingBase = std::type_index(typeid(B));
      info_.pendingBaseName = registry_.NameOf(typeid(B));
    }
    return *this;
  }

  template <class M>
  ClassBuilder& Field(std::string name, M C::*member) {
    info_.fields.push_back(FieldInfo{
        std::move(name), [member](void* object, const nlohmann::json& value, ReadContext& ctx) {
          M decoded{};
          std::string error = FieldCodec<M>::Decode(value, decoded, ctx);
          if (error.empty()) Target(object)->*member = std::move(decoded);
          return error;
        },
        [member](const void* object, const WriteContext& ctx) -> nlohmann::json {
          return FieldCodec<M>::Encode(ConstTarget(object)->*member, ctx);
        }});
    return *this;
  }

  // A field read and written through the class's own accessors (a setter that clamps, say).
  template <class M>
  ClassBuilder& Property(std::string name, M (C::*get)() const, void (C::*set)(M)) {
    info_.fields.push_back(FieldInfo{
        std::move(name),
        [set](void* object, const nlohmann::json& value, ReadContext& ctx) {
          M decoded{};
          std::string error = FieldCodec<M>::Decode(value, decoded, ctx);
          if (error.empty()) (Target(object)->*set)(std::move(decoded));
          return error;
        },
        [get](const void* object, const WriteContext& ctx) -> nlohmann::json {
          return FieldCodec<M>::Encode((ConstTarget(object)->*get)(), ctx);
        }});
    return *this;
  }

  // The running state a snapshot shows besides the fields (see ClassInfo::encodeRuntime).
  ClassBuilder& Runtime(std::function<nlohmann::ordered_json(const C&)> encode) {
    info_.encodeRuntime = [encode = std::move(encode)](const void* object) { return encode(*ConstTarget(object)); };
    return *this;
  }

  ClassBuilder& Operation(std::string name, void (C::*fn)()) {
    info_.operations.push_back(OperationInfo{std::move(name), ArgKind::None,
                                             [fn](Component& c, const OpArg&) { (static_cast<C&>(c).*fn)(); }});
    return *this;
  }
  template <class A>
  ClassBuilder& Operation(std::string name, void (C::*fn)(A)) {
    using Plain = std::remove_cvref_t<A>;
    ArgKind kind = ArgKind::None;
    if constexpr (std::is_same_v<Plain, int>) kind = ArgKind::Int;
    else if constexpr (std::is_same_v<Plain, float>) kind = ArgKind::Float;
    else if constexpr (std::is_same_v<Plain, bool>) kind = ArgKind::Bool;
    else if constexpr (std::is_same_v<Plain, std::string>) kind = ArgKind::String;
    else static_assert(sizeof(Plain) == 0, "operations take int, float, bool or string");
    info_.operations.push_back(OperationInfo{std::move(name), kind, [fn](Component& c, const OpArg& arg) {
                                               (static_cast<C&>(c).*fn)(std::get<Plain>(arg));
                                             }});
    return *this;
  }

 private:
  // Field setters get a Component* for components, an Asset* for assets and the record itself.
  static C* Target(void* object) {
    if constexpr (std::is_base_of_v<Component, C>) return static_cast<C*>(static_cast<Component*>(object));
    else if constexpr (std::is_base_of_v<Asset, C>) return static_cast<C*>(static_cast<Asset*>(object));
    else return static_cast<C*>(object);
  }
  static const C* ConstTarget(const void* object) { return Target(const_cast<void*>(object)); }
  TypeRegistry& registry_;
  ClassInfo& info_;
};

}  // namespace eng
