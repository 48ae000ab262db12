// LiveList: the live components (enabled, on an entity active in a loaded scene) of one dynamic
// type, kept by the engine as components become live and stop being live, so that modules can
// walk the bodies, renderers or animators they drive without searching the scenes. A walk sees the
// components that were live when it began, in the order they became live; one that stops being
// live during the walk is passed over. Engine::Live<T>() gives the view for the exact type T.
#pragma once

#include <cstddef>
#include <vector>

namespace eng {

class Component;

class LiveList {
 public:
  // Entries, with nullptr for components that stopped being live since the last compaction.
  size_t Size() const { return items_.size(); }
  Component* At(size_t i) const { return items_[i]; }

 private:
  friend class Engine;
  friend class Component;
  std::vector<Component*> items_;
  bool holes_ = false;
  bool noFrameStep_ = false;  // the type's OnFrame is the empty base one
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

 private:
  const LiveList& list_;
};

}  // namespace eng
