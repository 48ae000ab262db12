// LiveList: the live components (enabled, on an entity active in a loaded scene) of one type and
// of every type derived from it, kept by the engine as components become live and stop being
// live, so that modules can walk the bodies, renderers or animators they drive without searching
// the scenes. A walk sees the components that were live when it began, in the order they became
// live; one that stops being live during the walk is passed over. A module can also subscribe to
// a list's notices: it is told of every component that joins the list (right after its OnEnabled)
// and that leaves it (right after its OnDisabled). Engine::Live<T>() gives the view for T.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace eng {

class Component;

class LiveList {
 public:
  using Notice = std::function<void(Component&, bool live)>;

  // Entries, with nullptr for components that stopped being live since the last compaction.
  size_t Size() const { return items_.size(); }
  Component* At(size_t i) const { return items_[i]; }
  // Goes up whenever a component joins or leaves the list, so a reader can keep what it worked
  // out from the list until the list changes.
  uint64_t Changes() const { return changes_; }
  // Adds a notice, told of every later join (live true) and leave (live false). A notice must not
  // add notices.
  void Subscribe(Notice notice) { notices_.push_back(std::move(notice)); }

 private:
  friend class Engine;
  std::vector<Component*> items_;
  uint64_t changes_ = 0;
  bool holes_ = false;
  bool (*matches_)(const Component&) = nullptr;  // whether a component belongs (its type is T or below)
  std::vector<Notice> notices_;
};

// The engine's record of one dynamic component type: the lists its components are in (the list of
// every type asked for that it is or derives from), in the order of each live component's slots.
struct LiveType {
  std::vector<LiveList*> lists;
  bool listsKnown = false;  // false: worked out again when one of its components next becomes live
  size_t liveCount = 0;
  bool noFrameStep = false;  // the type's OnFrame is the empty base one
};

// Typed view over a LiveList.
template <class T>
class LiveView {
 public:
  explicit LiveView(const LiveList& list) : list_(list) {}

  class Iterator {
   public:
    Iterator(const LiveList& list, size_t i, size_t end) : list_(&list), i_(i), end_(end) { Skip(); }
    T* operator*() const { return static_cast<T*>(list_->At(i_)); }
    Iterator& operator++() {
      ++i_;
      Skip();
      return *this;
    }
    bool operator==(const Iterator& other) const { return i_ == other.i_; }

   private:
    void Skip() {
      while (i_ < end_ && !list_->At(i_)) ++i_;
    }
    const LiveList* list_;
    size_t i_, end_;
  };
  // The walk covers the entries present when it begins.
  Iterator begin() const { return Iterator(list_, 0, list_.Size()); }
  Iterator end() const { return Iterator(list_, list_.Size(), list_.Size()); }
  bool Empty() const { return begin() == end(); }
  // The list's places, the live and the freed ones not yet reused: grows with every joining
  // component, in O(1) (a count of the live ones would walk the list).
  size_t Places() const { return list_.Size(); }
  uint64_t Changes() const { return list_.Changes(); }
  // The first live component, or nullptr.
  T* First() const { return Empty() ? nullptr : *begin(); }

 private:
  const LiveList& list_;
};

}  // namespace eng
