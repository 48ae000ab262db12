// The game's event type: an ordered list of listeners raised synchronously. A listener is an
// operation bound to an owner; two listeners are the same when owner and operation are the same.
// Adding appends (a listener added twice runs twice); removing deletes every equal entry; a delivery
// works on the list as it stood when it began; listeners whose owner is a destroyed engine object
// are skipped and dropped. Each event has a debug name: every raise is reported on the engine's
// diagnostics channel while someone listens.
//
// A raise walks the list in place, without copying it: additions during a delivery land past the
// end it began with, and removals during a delivery only mark their entries, which the delivery
// that began before them still calls; marked and dead entries are swept once no delivery runs.
//
// Connect adds a listener and returns a Connection that removes exactly that entry when it is
// disconnected, reassigned or destroyed; it does nothing once the event itself is gone. A component
// keeps a listener for as long as it is enabled with eng::Component::BindWhileEnabled.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <variant>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/math/Vec.h"
#include "platform/services/Diagnostics.h"

namespace game {

// How an argument shows in the diagnostics report of a raise; nothing leaves it out.
using TraceValue = eng::DiagnosticValue;
inline std::optional<TraceValue> ToTraceValue(bool v) { return v; }
inline std::optional<TraceValue> ToTraceValue(int v) { return v; }
inline std::optional<TraceValue> ToTraceValue(float v) { return v; }
inline std::optional<TraceValue> ToTraceValue(const std::string& v) { return v; }
inline std::optional<TraceValue> ToTraceValue(const eng::Vec3& v) { return v; }
inline std::optional<TraceValue> ToTraceValue(const eng::SceneRef& s) {
  if (!s) return std::nullopt;
  return s->Name();
}
template <class T>
std::optional<TraceValue> ToTraceValue(const T&) {
  return std::nullopt;
}

// Shared by an event and its connections; cleared when the event is destroyed.
struct EventLink {
  void* event = nullptr;
  void (*remove)(void* event, uint64_t id) = nullptr;
};

// One listener added by Event::Connect. Disconnecting removes that listener (as RemoveListener
// would, also during a delivery); an empty connection, or one whose event has been destroyed,
// disconnects as a no-op. A copy is empty (a copied component starts unwired).
class Connection {
 public:
  Connection() = default;
  Connection(const Connection&) {}
  Connection(Connection&& other) noexcept : link_(std::move(other.link_)), id_(other.id_) {}
  Connection& operator=(Connection&& other) noexcept {
    if (this != &other) {
      Disconnect();
      link_ = std::move(other.link_);
      id_ = other.id_;
    }
    return *this;
  }
  Connection& operator=(const Connection&) = delete;
  ~Connection() { Disconnect(); }

  void Disconnect() {
    if (!link_) return;
    const std::shared_ptr<EventLink> link = std::move(link_);
    if (link->event) link->remove(link->event, id_);
  }
  // True while it is linked to an event that still exists (RemoveListener or RemoveAllListeners may
  // have taken its entry meanwhile; disconnecting is then a no-op).
  bool Connected() const { return link_ && link_->event; }

 private:
  template <class... Args>
  friend class Event;
  Connection(std::shared_ptr<EventLink> link, uint64_t id) : link_(std::move(link)), id_(id) {}
  std::shared_ptr<EventLink> link_;
  uint64_t id_ = 0;
};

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

  // The same listener as AddListener(owner, op) (RemoveListener(owner, op) removes it too), with a
  // connection that removes just this entry.
  template <class C>
  [[nodiscard]] Connection Connect(C* owner, void (C::*op)(Args...)) {
    AddListener(owner, op);
    if (!link_) link_ = std::make_shared<EventLink>(EventLink{this, &Event::RemoveConnected});
    listeners_.back()->id = ++lastId_;
    return Connection(link_, lastId_);
  }

  void Raise(Args... args) {
    if (eng::Diagnostics::Listening()) Report(args...);
    const size_t count = listeners_.size();
    const uint64_t delivery = ++deliveries_;
    ++depth_;
    for (size_t i = 0; i < count; ++i) {
      Listener& l = *listeners_[i];  // stays in place even if the list grows during the call
      if (l.removedIn != 0 && l.removedIn < delivery) continue;  // removed before this delivery began
      if (l.OwnerGone()) {
        sweep_ = true;
        continue;
      }
      l.fn(args...);
    }
    if (--depth_ == 0 && sweep_) Sweep();
  }

  // Listeners that have not been removed and whose owner is still there.
  size_t ListenerCount() const {
    size_t n = 0;
    for (auto& l : listeners_) n += l->removedIn == 0 && !l->OwnerGone();
    return n;
  }
  void RemoveAllListeners() {
    for (auto& l : listeners_) MarkRemoved(*l);
    if (depth_ == 0) Sweep();
  }

  // A copy has the same names and no listeners (a copied component starts unwired).
  Event(const Event& other) : debugName_(other.debugName_), argNames_(other.argNames_) {}
  Event& operator=(const Event&) = delete;
  // Its connections outlive it as no-ops.
  ~Event() {
    if (link_) link_->event = nullptr;
  }

 private:
  struct Listener {
    const void* owner;
    std::shared_ptr<eng::Life> life;  // set for engine objects
    std::string op;
    Callback fn;
    uint64_t removedIn = 0;  // 0, or the latest delivery begun when it was removed
    uint64_t id = 0;         // its connection's id, 0 when added without one
    bool OwnerGone() const { return life && !life->object; }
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
    // Drops listeners whose owner has gone since the last delivery; looked for each time the list
    // has doubled since the last look, so adding many listeners stays linear.
    if (depth_ == 0 && (sweep_ || listeners_.size() >= sweepAt_)) {
      Sweep();
      sweepAt_ = std::max<size_t>(kFirstSweepAt, 2 * listeners_.size());
    }
    listeners_.push_back(std::make_unique<Listener>(Listener{identity, std::move(life), std::move(op), std::move(fn)}));
  }

  template <class O>
  void Remove(O* owner, std::string_view op) {
    const void* identity = owner;
    if constexpr (std::is_base_of_v<eng::Object, O>) identity = static_cast<const eng::Object*>(owner);
    for (auto& l : listeners_)
      if (l->owner == identity && l->op == op) MarkRemoved(*l);
    if (depth_ == 0 && sweep_) Sweep();
  }

  static void RemoveConnected(void* event, uint64_t id) {
    auto& self = *static_cast<Event*>(event);
    for (auto& l : self.listeners_)
      if (l->id == id) {
        self.MarkRemoved(*l);
        break;
      }
    if (self.depth_ == 0 && self.sweep_) self.Sweep();
  }

  void MarkRemoved(Listener& l) {
    if (l.removedIn != 0) return;
    l.removedIn = deliveries_ == 0 ? 1 : deliveries_;
    sweep_ = true;
  }
  // Erases removed entries and those of destroyed owners; only while no delivery runs.
  void Sweep() {
    std::erase_if(listeners_, [](const std::unique_ptr<Listener>& l) { return l->removedIn != 0 || l->OwnerGone(); });
    sweep_ = false;
  }

  // {"event": debug name, "args": {the arguments that show}}; no "args" when none shows.
  void Report(const Args&... args) const {
    std::array<eng::DiagnosticField, sizeof...(Args)> shown{};
    size_t n = 0;
    if constexpr (sizeof...(Args) > 0) {
      size_t i = 0;
      auto one = [&](const auto& a) {
        std::optional<TraceValue> v = ToTraceValue(a);
        if (v && i < argNames_.size()) shown[n++] = eng::DiagnosticField{argNames_[i], std::move(*v)};
        ++i;
      };
      (one(args), ...);
    }
    const eng::DiagnosticField report[] = {{"event", debugName_}, {"args", eng::DiagnosticGroup{shown.data(), n}}};
    eng::Diagnostics::Report(std::span(report, n > 0 ? 2 : 1));
  }

  std::string debugName_;
  std::vector<std::string> argNames_;
  std::vector<std::unique_ptr<Listener>> listeners_;
  uint64_t deliveries_ = 0;  // deliveries begun so far
  int depth_ = 0;            // deliveries running right now (a listener may raise the event again)
  bool sweep_ = false;       // entries to erase once no delivery runs
  uint64_t lastId_ = 0;      // the id of the latest connection
  std::shared_ptr<EventLink> link_;  // made at the first Connect
  static constexpr size_t kFirstSweepAt = 16;
  size_t sweepAt_ = 0;       // the list's length at which an addition next looks for gone owners
};

}  // namespace game
