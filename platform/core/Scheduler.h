// The scheduler behind timed sequences and delayed calls. In the timed-sequence stage of each
// frame it first resumes the waiting sequences whose wait is over, in the order they were started,
// then runs the due delayed calls by due time (calls due at the same time in the order asked). A
// sequence runs at most once a frame: one that started or waited during this frame, even for zero
// seconds, is resumed in a later frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Sequence.h"

namespace eng {

class Scheduler {
 public:
  ~Scheduler() { Clear(); }

  // Runs the sequence at once up to its first wait; it is then resumed by Step.
  SequenceRef Start(Component& owner, Sequence sequence);
  void Stop(const SequenceRef& sequence);
  void StopOwnedBy(const Component& owner);

  void CallLater(Component& owner, std::string operation, double at);
  void RunLater(Component& owner, double at, std::function<void()> action);
  void CancelCallsOwnedBy(const Component& owner);
  // Cancels the owner's pending delayed calls of one operation (by name).
  void CancelCalls(const Component& owner, std::string_view operation);

  // Marks the start of a frame (the engine's frame count).
  void BeginFrame(uint64_t frame) { frame_ = frame; }
  // Resumes sequences whose wait is over and runs due delayed calls. `now` is the engine time.
  void Step(double now);
  // Destroys every sequence and call (engine teardown).
  void Clear();

  size_t RunningCount() const;

 private:
  struct Running {
    Sequence::Handle handle;
    std::shared_ptr<SequenceState> state;
    const Component* owner;
    uint64_t lastRunFrame = 0;  // the frame in which it last ran
    bool stopRequested = false;
  };
  struct Delayed {
    double at;
    uint64_t order;
    Ref<Component> owner;
    const Component* ownerKey;
    std::string operation;
    std::function<void()> action;
    bool done = false;
  };
  bool Resume(size_t index);  // false once the sequence has ended
  void Finish(size_t index);
  bool IsDue(const Running& r, double now) const;

  std::vector<Running> running_;
  std::vector<Delayed> delayed_;
  std::vector<size_t> dueScratch_;
  uint64_t nextOrder_ = 0;
  uint64_t frame_ = 0;
};

}  // namespace eng
