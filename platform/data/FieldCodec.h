// Decoding of designer-set field values from JSON, one codec per field type: numbers, strings,
// vectors, colours, entity and component references (paths inside the same file), asset and
// template references (by name), enums (by value name), plain records and lists of any of these.
// A codec returns an empty string on success or the reason the value does not fit. Each codec also
// encodes a value back to the JSON a file would hold (snapshots of the running world).
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/Entity.h"
#include "platform/core/Object.h"
#include "platform/math/Color.h"
#include "platform/math/Vec.h"

namespace eng {

class Asset;

// What a codec needs while one file is read: how to resolve paths and names. The record and enum
// decoders take the context they decode with, so a copied context stays self-contained.
struct ReadContext {
  std::function<Entity*(std::string_view path)> resolveEntity;
  // Loads (or finds cached) an asset of the given type by name; null with `error` set on failure.
  std::function<std::shared_ptr<Asset>(std::type_index type, std::string_view name, std::string& error)> loadAsset;
  // Decoders that need the type registry (records and enums).
  std::function<std::string(const nlohmann::json&, void* record, std::type_index type, ReadContext& ctx)> decodeRecord;
  std::function<std::string(const nlohmann::json&, int& value, std::type_index type)> decodeEnum;
};

// What an encoder needs from the type registry: the fields of records and the names of enum values.
struct WriteContext {
  std::function<nlohmann::json(const void* record, std::type_index type)> encodeRecord;
  std::function<nlohmann::json(int value, std::type_index type)> encodeEnum;
};

// Short description of a JSON value for messages: `42`, `"abc"`, `an object`.
std::string Describe(const nlohmann::json& value);

// Text from a file (a name, key or path) cut to a readable length for messages: at most `max`
// bytes, with "..." and the full length when it was longer.
std::string Clip(std::string_view text, size_t max = 80);

// The value of a JSON integer that fits an int; nothing for other values or out-of-range ones.
std::optional<int> IntValue(const nlohmann::json& value);

template <class T, class Enable = void>
struct FieldCodec {
  // Plain records registered with the type registry.
  static std::string Decode(const nlohmann::json& v, T& out, ReadContext& ctx) {
    if constexpr (std::is_enum_v<T>) {
      int raw = 0;
      std::string err = ctx.decodeEnum(v, raw, typeid(T));
      if (err.empty()) out = static_cast<T>(raw);
      return err;
    } else {
      return ctx.decodeRecord(v, &out, typeid(T), ctx);
    }
  }
  static nlohmann::json Encode(const T& value, const WriteContext& ctx) {
    if constexpr (std::is_enum_v<T>) return ctx.encodeEnum(static_cast<int>(value), typeid(T));
    else return ctx.encodeRecord(&value, typeid(T));
  }
};

template <>
struct FieldCodec<bool> {
  static std::string Decode(const nlohmann::json& v, bool& out, ReadContext&) {
    if (!v.is_boolean()) return "expected true or false, got " + Describe(v);
    out = v.get<bool>();
    return {};
  }
  static nlohmann::json Encode(bool value, const WriteContext&) { return value; }
};

template <>
struct FieldCodec<int> {
  static std::string Decode(const nlohmann::json& v, int& out, ReadContext&);
  static nlohmann::json Encode(int value, const WriteContext&) { return value; }
};

template <>
struct FieldCodec<float> {
  static std::string Decode(const nlohmann::json& v, float& out, ReadContext&);
  // A value that is not finite becomes null.
  static nlohmann::json Encode(float value, const WriteContext&);
};

template <>
struct FieldCodec<std::string> {
  static std::string Decode(const nlohmann::json& v, std::string& out, ReadContext&) {
    if (!v.is_string()) return "expected a string, got " + Describe(v);
    out = v.get<std::string>();
    return {};
  }
  static nlohmann::json Encode(const std::string& value, const WriteContext&) { return value; }
};

template <>
struct FieldCodec<Vec2> {
  static std::string Decode(const nlohmann::json& v, Vec2& out, ReadContext&);
  static nlohmann::json Encode(const Vec2& value, const WriteContext&);
};

template <>
struct FieldCodec<Vec3> {
  static std::string Decode(const nlohmann::json& v, Vec3& out, ReadContext&);
  static nlohmann::json Encode(const Vec3& value, const WriteContext&);
};

template <>
struct FieldCodec<Color> {
  // [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
  static std::string Decode(const nlohmann::json& v, Color& out, ReadContext&);
  // "#rrggbbaa".
  static nlohmann::json Encode(const Color& value, const WriteContext&);
};

template <>
struct FieldCodec<Ref<Entity>> {
  static std::string Decode(const nlohmann::json& v, Ref<Entity>& out, ReadContext& ctx) {
    if (v.is_null()) {
      out = nullptr;
      return {};
    }
    if (!v.is_string()) return "expected an entity path, got " + Describe(v);
    Entity* e = ctx.resolveEntity(v.get<std::string>());
    if (!e) return "no entity at path '" + Clip(v.get_ref<const std::string&>()) + "'";
    out = e;
    return {};
  }
  // The entity's path from its scene root, or null.
  static nlohmann::json Encode(const Ref<Entity>& value, const WriteContext&) {
    if (!value) return nullptr;
    return value->Path();
  }
};

// A component reference: the path of an entity in the same file; the first component of the
// field's type on it is taken.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static std::string Decode(const nlohmann::json& v, Ref<T>& out, ReadContext& ctx) {
    Ref<Entity> entity;
    std::string err = FieldCodec<Ref<Entity>>::Decode(v, entity, ctx);
    if (!err.empty() || !entity) {
      out = nullptr;
      return err;
    }
    T* c = entity->Get<T>();
    if (!c) return "the entity at '" + Clip(v.get_ref<const std::string&>()) + "' has no component of the field's type";
    out = c;
    return {};
  }
  // The path of the component's entity, or null.
  static nlohmann::json Encode(const Ref<T>& value, const WriteContext&) {
    if (!value) return nullptr;
    return value->GetEntity().Path();
  }
};

// An asset or template reference: its name.
template <class T>
struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
  static std::string Decode(const nlohmann::json& v, std::shared_ptr<T>& out, ReadContext& ctx) {
    if (v.is_null()) {
      out = nullptr;
      return {};
    }
    if (!v.is_string()) return "expected an asset name, got " + Describe(v);
    std::string err;
    auto asset = ctx.loadAsset(typeid(T), v.get<std::string>(), err);
    if (!asset) return err;
    out = std::dynamic_pointer_cast<T>(asset);
    if (!out) return "asset '" + Clip(v.get_ref<const std::string&>()) + "' is not of the field's type";
    return {};
  }
  static nlohmann::json Encode(const std::shared_ptr<T>& value, const WriteContext&) {
    if (!value) return nullptr;
    return value->Name();
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static std::string Decode(const nlohmann::json& v, std::vector<T>& out, ReadContext& ctx) {
    if (!v.is_array()) return "expected a list, got " + Describe(v);
    out.clear();
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      T item{};
      std::string err = FieldCodec<T>::Decode(v[i], item, ctx);
      if (!err.empty()) return "[" + std::to_string(i) + "]: " + err;
      out.push_back(std::move(item));
    }
    return {};
  }
  static nlohmann::json Encode(const std::vector<T>& value, const WriteContext& ctx) {
    nlohmann::json list = nlohmann::json::array();
    for (const T& item : value) list.push_back(FieldCodec<T>::Encode(item, ctx));
    return list;
  }
};

}  // namespace eng
