// The game's event type: an ordered list of listeners raised synchronously. A listener is an
// operation bound to an owner; two listeners are the same when owner and operation are the same.
// Adding appends (a listener added twice runs twice); removing deletes every equal entry; a delivery
// works on the list as it stood when it began; listeners whose owner is a destroyed engine object
// are skipped. Each event has a debug name so that traces can report it.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/math/Vec.h"

namespace game {

// Told of every raise with the event's debug name and its arguments (null when it has none).
using EventTraceHook = std::function<void(std::string_view name, const nlohmann::ordered_json* args)>;
void SetEventTraceHook(EventTraceHook hook);
const EventTraceHook& GetEventTraceHook();

// How an argument shows in a trace; null leaves it out.
inline nlohmann::ordered_json TraceValue(bool v) { return v; }
inline nlohmann::ordered_json TraceValue(int v) { return v; }
inline nlohmann::ordered_json TraceValue(float v) { return v; }
inline nlohmann::ordered_json TraceValue(const std::string& v) { return v; }
inline nlohmann::ordered_json TraceValue(const eng::Vec3& v) { return nlohmann::ordered_json::array({v.x, v.y, v.z}); }
inline nlohmann::ordered_json TraceValue(const eng::SceneRef& s) {
  return s ? nlohmann::ordered_json(s->Name()) : nlohmann::ordered_json();
}
template <class T>
nlohmann::ordered_json TraceValue(const T&) {
  return nullptr;
}

template <class... Args>
class Event {
 public:
  using Callback = std::function<void(Args...)>;

  explicit Event(std::string debugName = {}, std::vector<std::string> argNames = {})
      : debugName_(std::move(debugName)), argNames_(std::move(argNames)) {}

  const std::string& DebugName() const { return debugName_; }

  // A member operation of an owner (usually a component).
  template <class C>
  void AddListener(C* owner, void (C::*op)(Args...)) {
    Add(owner, MemberKey(op), [owner, op](Args... args) { (owner->*op)(args...); });
  }
  template <class C>
  void RemoveListener(C* owner, void (C::*op)(Args...)) {
    Remove(owner, MemberKey(op));
  }
  // A callable under an operation name chosen by the caller; the pair (owner, name) is its identity.
  template <class O>
  void AddListener(O* owner, std::string_view opName, Callback fn) {
    Add(owner, std::string(opName), std::move(fn));
  }
  template <class O>
  void RemoveListener(O* owner, std::string_view opName) {
    Remove(owner, opName);
  }

  void Raise(Args... args) {
    if (const auto& hook = GetEventTraceHook()) {
      nlohmann::ordered_json traced = TraceArgs(args...);
      hook(debugName_, traced.is_null() ? nullptr : &traced);
    }
    const std::vector<Listener> snapshot = listeners_;
    for (const Listener& l : snapshot) {
      if (l.life && !l.life->object) continue;  // owner destroyed
      l.fn(args...);
    }
  }

  size_t ListenerCount() const { return listeners_.size(); }
  void RemoveAllListeners() { listeners_.clear(); }

 private:
  struct Listener {
    const void* owner;
    std::shared_ptr<eng::Life> life;  // set for engine objects
    std::string op;
    Callback fn;
  };

  template <class M>
  static std::string MemberKey(M op) {
    std::string key(typeid(M).name());
    key.push_back('#');
    char bytes[sizeof(M)];
    std::memcpy(bytes, &op, sizeof(M));
    key.append(bytes, sizeof(M));
    return key;
  }

  template <class O>
  void Add(O* owner, std::string op, Callback fn) {
    std::shared_ptr<eng::Life> life;
    const void* identity = owner;
    if constexpr (std::is_base_of_v<eng::Object, O>) {
      if (owner) life = static_cast<const eng::Object*>(owner)->LifeToken();
      identity = static_cast<const eng::Object*>(owner);
    }
    listeners_.push_back(Listener{identity, std::move(life), std::move(op), std::move(fn)});
  }

  template <class O>
  void Remove(O* owner, std::string_view op) {
    const void* identity = owner;
    if constexpr (std::is_base_of_v<eng::Object, O>) identity = static_cast<const eng::Object*>(owner);
    std::erase_if(listeners_, [&](const Listener& l) { return l.owner == identity && l.op == op; });
  }

  nlohmann::ordered_json TraceArgs(const Args&... args) const {
    if constexpr (sizeof...(Args) == 0) {
      return nullptr;
    } else {
      nlohmann::ordered_json out = nlohmann::ordered_json::object();
      size_t i = 0;
      auto one = [&](const auto& a) {
        nlohmann::ordered_json v = TraceValue(a);
        if (!v.is_null() && i < argNames_.size()) out[argNames_[i]] = std::move(v);
        ++i;
      };
      (one(args), ...);
      return out.empty() ? nlohmann::ordered_json() : out;
    }
  }

  std::string debugName_;
  std::vector<std::string> argNames_;
  std::vector<Listener> listeners_;
};

}  // namespace game
