// Class-level accessors for the managers. Singleton<T> finds the one instance of T in the loaded
// scenes (reporting a duplicate, never creating one); ComponentSingleton<T> finds it or creates an
// entity that carries one. Both cache what they found; a destroyed instance counts as missing.
#pragma once

#include <mutex>
#include <string>
#include <typeindex>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/services/Log.h"

namespace game {

// The name `engine` registered `type` under (Singleton.cpp, so this header stays free of the registry).
std::string RegisteredTypeName(eng::Engine& engine, std::type_index type);

inline constexpr const char* kDuplicateSingletonLine =
    "[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopening the Init "
    "scene and destroying all instances";

template <class T>
class Singleton : public eng::Component {
 public:
  // The live instance of T, or nullptr (also for the one call that finds two or more instances).
  static T* Instance() {
    std::lock_guard<std::mutex> guard(_lock);
    if (T* live = _instance.Get()) return live;
    eng::Engine* engine = eng::Engine::CurrentOrNull();
    if (!engine) return nullptr;
    _instance = engine->FindFirstOfType<T>();
    if (engine->FindAllOfType<T>().size() >= 2) {
      eng::Log::Error(kDuplicateSingletonLine);
      return nullptr;
    }
    return _instance.Get();
  }

 private:
  static inline eng::Ref<T> _instance;
  static inline std::mutex _lock;
};

template <class T>
class ComponentSingleton : public eng::Component {
 public:
  // The live instance of T; when there is none, a new entity named after T carrying one is made in
  // the active scene (its creation and enable steps run before this returns).
  static T* Instance() {
    if (T* live = m_Instance.Get()) return live;
    eng::Engine* engine = eng::Engine::CurrentOrNull();
    if (!engine) return nullptr;
    if (T* found = engine->FindFirstOfType<T>()) {
      m_Instance = found;
      return found;
    }
    eng::Entity* entity = engine->CreateEntity(RegisteredTypeName(*engine, typeid(T)));
    m_Instance = entity->AddComponent<T>();
    return m_Instance.Get();
  }

 private:
  static inline eng::Ref<T> m_Instance;
};

// A source for eng::Component::BindWhileEnabled: the event `field` of T's instance found at the
// enable, or none while there is no instance.
template <class T, class E>
auto InstanceEvent(E T::*field) {
  return [field]() -> E* {
    T* instance = T::Instance();
    return instance ? &(instance->*field) : nullptr;
  };
}

}  // namespace game
