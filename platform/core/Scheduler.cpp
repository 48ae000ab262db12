// Scheduler: resumes timed sequences and runs delayed calls. Lists are never reordered while they
// are walked: new entries are appended, finished ones are tombstoned and swept at the end of Step.
#include "platform/core/Scheduler.h"

#include <algorithm>
#include <exception>

#include "platform/core/Scene.h"
#include "platform/services/Log.h"

namespace eng {

SequenceRef Scheduler::Start(Component& owner, Sequence sequence) {
  // Release takes the coroutine handle out of the Sequence, so its destructor no longer destroys
  // the frame; from here the entry in running_ owns it until Finish or Clear.
  Sequence::Handle h = sequence.Release();
  if (!h) return {};
  auto state = std::make_shared<SequenceState>();
  running_.push_back(Running{h, state, &owner});
  Resume(running_.size() - 1);
  return SequenceRef(state);
}

bool Scheduler::Resume(size_t index) {
  // Handle and state are copied because the body may start other sequences, and the append can
  // reallocate running_. For the same reason entries are reached by index here, never through a
  // kept reference.
  Sequence::Handle h = running_[index].handle;
  std::shared_ptr<SequenceState> state = running_[index].state;
  // The awaiter the body suspends on writes its wait into the promise during h.resume(), so the
  // old wait has to be cleared before that call, not after.
  h.promise().wait = Wait{};
  running_[index].lastRunFrame = frame_;
  state->running = true;
  h.resume();
  state->running = false;
  // An exception that leaves the body is kept in the promise and the coroutine counts as done. It
  // must be read before Finish destroys the promise; logging it here lets the other sequences go
  // on.
  if (auto error = h.promise().error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      Log::Error(std::string("a timed sequence ended with an error: ") + e.what());
    } catch (...) {
      Log::Error("a timed sequence ended with an unknown error");
    }
  }
  // running_ may have grown while the sequence ran; the index still names the same entry.
  if (h.done() || running_[index].stopRequested) {
    Finish(index);
    return false;
  }
  return true;
}

void Scheduler::Finish(size_t index) {
  Running& r = running_[index];
  if (r.handle) {
    Sequence::Handle h = r.handle;
    // Cleared before destroy, so that a destructor in the frame that stops sequences finds no
    // handle here and cannot destroy the same frame twice.
    r.handle = {};
    h.destroy();
  }
  r.state->finished = true;
}

void Scheduler::Stop(const SequenceRef& sequence) {
  const auto& state = sequence.State();
  if (!state || state->finished) return;
  for (size_t i = 0; i < running_.size(); ++i) {
    if (running_[i].state != state || !running_[i].handle) continue;
    // Only a suspended coroutine may be destroyed, so one that stops itself, directly or through a
    // call, is just flagged; Resume finishes it when h.resume() returns.
    if (state->running) running_[i].stopRequested = true;  // ends when it next waits
    else Finish(i);
    return;
  }
}

void Scheduler::StopOwnedBy(const Component& owner) {
  for (size_t i = 0; i < running_.size(); ++i) {
    Running& r = running_[i];
    if (r.owner != &owner || !r.handle) continue;
    if (r.state->running) r.stopRequested = true;
    else Finish(i);
  }
}

void Scheduler::CallLater(Component& owner, std::string operation, double at) {
  delayed_.push_back(Delayed{at, nextOrder_++, Ref<Component>(&owner), &owner, std::move(operation), nullptr});
}

void Scheduler::RunLater(Component& owner, double at, std::function<void()> action) {
  delayed_.push_back(Delayed{at, nextOrder_++, Ref<Component>(&owner), &owner, {}, std::move(action)});
}

void Scheduler::CancelCallsOwnedBy(const Component& owner) {
  for (auto& d : delayed_)
    if (d.ownerKey == &owner) d.done = true;
}

void Scheduler::CancelCalls(const Component& owner, std::string_view operation) {
  for (auto& d : delayed_)
    if (d.ownerKey == &owner && !d.action && d.operation == operation) d.done = true;
}

bool Scheduler::IsDue(const Running& r, double now) const {
  const Wait& w = r.handle.promise().wait;
  switch (w.kind) {
    // The small tolerance absorbs rounding in the time sum: a wait until 2.0 is already over at
    // 1.9999999995.
    case Wait::Kind::Seconds: return now + 1e-9 >= w.until;
    case Wait::Kind::Operation: return !w.op || w.op->done;
    case Wait::Kind::Sequence: return !w.other || w.other->finished;
    case Wait::Kind::None: return true;
  }
  return true;
}

void Scheduler::Step(double now) {
  // Sequences started during this loop lie beyond n and are not visited. List order matters for
  // waits on each other: if entry 0 waits for entry 1 and that ends now, entry 0 resumes in a
  // later Step, while entry 1 waiting for entry 0 can resume in this one.
  const size_t n = running_.size();
  for (size_t i = 0; i < n; ++i) {
    Running& r = running_[i];
    if (!r.handle) continue;
    if (r.stopRequested) Finish(i);
    else if (r.lastRunFrame < frame_ && IsDue(r, now)) Resume(i);
  }

  dueScratch_.clear();
  const size_t m = delayed_.size();
  for (size_t i = 0; i < m; ++i)
    if (!delayed_[i].done && now + 1e-9 >= delayed_[i].at) dueScratch_.push_back(i);
  // Calls at 1.5 (order 4), 1.0 (order 7) and 1.5 (order 2) run as 7, 2, 4.
  std::stable_sort(dueScratch_.begin(), dueScratch_.end(), [&](size_t a, size_t b) {
    return delayed_[a].at < delayed_[b].at || (delayed_[a].at == delayed_[b].at && delayed_[a].order < delayed_[b].order);
  });
  for (size_t index : dueScratch_) {
    Delayed& d = delayed_[index];
    if (d.done) continue;  // cancelled by an earlier call of this frame
    // Marked done and moved out before the call, since the call may append to delayed_ and leave d
    // dangling.
    d.done = true;
    Ref<Component> owner = d.owner;
    std::string operation = std::move(d.operation);
    std::function<void()> action = std::move(d.action);
    Component* c = owner.Get();
    if (!c) continue;
    if (action) action();
    else c->CallOperation(operation);
  }

  std::erase_if(running_, [](const Running& r) { return !r.handle; });
  std::erase_if(delayed_, [](const Delayed& d) { return d.done; });
}

void Scheduler::Clear() {
  for (auto& r : running_)
    if (r.handle) {
      r.handle.destroy();
      r.state->finished = true;
    }
  running_.clear();
  delayed_.clear();
}

size_t Scheduler::RunningCount() const {
  return static_cast<size_t>(std::count_if(running_.begin(), running_.end(), [](auto& r) { return bool(r.handle); }));
}

}  // namespace eng
