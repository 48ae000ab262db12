// Utilities: helpers of general use, each taking the value it extends first: boxes mapped through
// a transform and their corners, a component-wise vector product, reverse dictionary lookup, the
// liveness and runtime type of an object, and destroying an engine object.
#pragma once

#include <array>
#include <optional>
#include <type_traits>
#include <typeinfo>

#include "game/util/Bounds.h"
#include "platform/core/Object.h"
#include "platform/math/Mat4.h"
#include "platform/math/Vec.h"

namespace eng {
class Component;
class Entity;
class Transform;
}  // namespace eng

namespace game::Utilities {

// Destroys an entity or component at the end of the frame (the engine always runs in play mode,
// so the deferred destroy is the one that suits it). Null is passed over.
void DestroyExtended(eng::Entity* obj);
void DestroyExtended(eng::Component* obj);

// True for a key that stands for no object: a null pointer, an empty smart pointer or optional.
// Numbers, enums and strings are never null.
template <class K>
bool IsNullKey(const K& key) {
  if constexpr (!std::is_arithmetic_v<K> && !std::is_enum_v<K> && std::is_constructible_v<bool, const K&>)
    return !static_cast<bool>(key);
  else
    return false;
}

// The key of the first entry, in the dictionary's order, whose value equals `val`; nothing when
// there is none. Entries with a null key are passed over.
template <class Dict>
std::optional<typename Dict::key_type> TryKeyByValue(const Dict& dict, const typename Dict::mapped_type& val) {
  for (const auto& [key, value] : dict)
    if (!IsNullKey(key) && value == val) return key;
  return std::nullopt;
}
// The same, answering the key type's default (zero, empty) when there is no such entry.
template <class Dict>
typename Dict::key_type KeyByValue(const Dict& dict, const typename Dict::mapped_type& val) {
  return TryKeyByValue(dict, val).value_or(typename Dict::key_type{});
}

// Sets `type` to the object's runtime type (null for no object) and answers whether it is null or
// destroyed. An engine object counts as destroyed once its references read empty (at the end of
// the frame it was destroyed in); its type can no longer be read then, so `type` is null too.
template <class T>
bool IsNullOrDestroyed(const eng::Ref<T>& obj, const std::type_info*& type) {
  T* live = obj.Get();
  type = live ? &typeid(*live) : nullptr;
  return live == nullptr;
}
// Plain objects are never destroyed behind a pointer's back; engine objects go through a Ref.
template <class T>
  requires(!std::is_base_of_v<eng::Object, T>)
bool IsNullOrDestroyed(const T* obj, const std::type_info*& type) {
  type = obj ? &typeid(*obj) : nullptr;
  return obj == nullptr;
}

// The matrix that maps points of `self`'s local space into world space (its world position,
// rotation and scale), and its inverse; the inverse is nothing for a transform with a zero scale.
eng::Mat4 LocalToWorldMatrix(const eng::Transform& self);
std::optional<eng::Mat4> WorldToLocalMatrix(const eng::Transform& self);

// The world-space box that encloses `bounds`, a box in `self`'s local space, mapped through
// `self`: a box of size zero at the mapped centre grown by the eight mapped corners. Nothing for
// a null transform.
std::optional<Bounds> TransformBounds(const eng::Transform* self, const Bounds& bounds);
// The box in `self`'s local space that encloses `bounds`, a world-space box, built the same way
// through the inverse mapping. Nothing for a null transform or one that cannot be inverted (a zero
// scale on some axis).
std::optional<Bounds> InverseTransformBounds(const eng::Transform* self, const Bounds& bounds);

// The eight corners of `obj`, around its centre or, without includePosition, around the origin,
// in the order (-,-,-), (-,-,+), (-,+,-), (-,+,+), (+,-,-), (+,-,+), (+,+,-), (+,+,+).
std::array<eng::Vec3, 8> GetCorners(const Bounds& obj, bool includePosition);

// The component-wise product.
constexpr eng::Vec3 Times(eng::Vec3 self, eng::Vec3 other) { return {self.x * other.x, self.y * other.y, self.z * other.z}; }

}  // namespace game::Utilities
