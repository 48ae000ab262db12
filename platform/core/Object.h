// Object is the base of everything the engine hands out (entities, components, scenes); Ref<T> is
// the weak reference to one. A Ref reads empty once its target has been destroyed, so code may
// keep Refs across frames where a raw pointer would dangle.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

namespace eng {

class Object;

// Shared between an object and every Ref to it; cleared when the object is destroyed.
struct Life {
  Object* object = nullptr;
};

class Object {
 public:
  Object() : life_(std::make_shared<Life>(Life{this})) {}
  virtual ~Object() { life_->object = nullptr; }
  Object& operator=(const Object&) = delete;

  const std::shared_ptr<Life>& LifeToken() const { return life_; }
  // True from the moment destruction was asked for until the object is gone at the end of the frame.
  bool IsDestroyPending() const { return destroyPending_; }

 protected:
  // A copy is a new object with a life of its own (used to build components from a prototype).
  Object(const Object&) : Object() {}

 private:
  friend class Engine;
  void MarkDead() { life_->object = nullptr; }
  std::shared_ptr<Life> life_;
  bool destroyPending_ = false;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target) {
    if (target) life_ = static_cast<const Object*>(target)->LifeToken();
  }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

  // The target, or nullptr once it has been destroyed (or if there never was one).
  T* Get() const { return life_ && life_->object ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() {
    ptr_ = nullptr;
    life_.reset();
  }
  // Two Refs are equal when they read the same target (two empty Refs are equal).
  template <class U>
  bool operator==(const Ref<U>& other) const {
    return static_cast<const void*>(Get()) == static_cast<const void*>(other.Get());
  }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<Life> life_;
};

}  // namespace eng
