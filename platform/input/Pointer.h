// Pointer input: the primary pointer (mouse button 0 or a touch). The front-end or the autoplay
// bot queues raw events at any time; the engine latches them in the input stage of the next frame,
// so game code sees "went down / went up in this frame" consistently for the whole frame. Where
// the order and place of each press and release matter (the canvas), the frame's events are kept
// as they came.
#pragma once

#include <utility>
#include <vector>

#include "platform/math/Vec.h"

namespace eng {

class PointerInput {
 public:
  enum class Kind { Down, Up, Move };
  struct Event {
    Kind kind;
    Vec2 position;
  };

  // Screen coordinates in pixels, origin at the top left, y pointing down.
  void PushDown(Vec2 screen) { queue_.push_back({Kind::Down, screen}); }
  void PushUp(Vec2 screen) { queue_.push_back({Kind::Up, screen}); }
  void PushMove(Vec2 screen) { queue_.push_back({Kind::Move, screen}); }

  bool ButtonDown(int button = 0) const { return button == 0 && down_; }
  bool ButtonUp(int button = 0) const { return button == 0 && up_; }
  bool ButtonHeld(int button = 0) const { return button == 0 && held_; }
  Vec2 Position() const { return position_; }  // where the last event of this frame happened
  // This frame's events in the order they came.
  const std::vector<Event>& FrameEvents() const { return frame_; }

  // Input stage: applies the queued events to this frame's state.
  void Latch() {
    down_ = up_ = false;
    frame_.clear();
    std::swap(frame_, queue_);  // both keep their capacity: a steady frame allocates nothing
    for (const Event& e : frame_) {
      position_ = e.position;
      if (e.kind == Kind::Down) {
        down_ = true;
        held_ = true;
      } else if (e.kind == Kind::Up) {
        up_ = true;
        held_ = false;
      }
    }
  }

 private:
  std::vector<Event> queue_;  // waiting for the next frame
  std::vector<Event> frame_;  // latched for this frame
  bool down_ = false, up_ = false, held_ = false;
  Vec2 position_{0, 0};
};

}  // namespace eng
