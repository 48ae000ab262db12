// Timed sequences: C++20 coroutines owned by a component. A sequence runs on the main thread until
// it waits (a number of seconds, an asynchronous scene operation (Scene.h), or another sequence) and is resumed
// by the engine in the timed-sequence stage of a later frame. Stopping a sequence destroys its frame.
#pragma once

#include <coroutine>
#include <exception>
#include <memory>

namespace eng {

// Shared state of an asynchronous scene operation (Scene.h).
struct AsyncOpState;

// Shared between a running sequence, the scheduler and every SequenceRef to it.
struct SequenceState {
  bool finished = false;  // ran to its end, or was stopped
  bool running = false;   // inside a resume right now
};

// What a suspended sequence waits for. The scheduler checks it in the timed-sequence stage.
struct Wait {
  enum class Kind { None, Seconds, Operation, Sequence } kind = Kind::None;
  double until = 0;                       // Seconds: engine time to resume at
  std::shared_ptr<AsyncOpState> op;       // Operation
  std::shared_ptr<SequenceState> other;   // Sequence
};

// The coroutine type. Write `Sequence MyCo() { co_await WaitSeconds{2}; ... }` and start it with
// Component::StartSequence.
class Sequence {
 public:
  struct promise_type {
    Wait wait;
    std::exception_ptr error;
    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Sequence& operator=(Sequence&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = other.handle_;
      other.handle_ = {};
    }
    return *this;
  }
  ~Sequence() {
    if (handle_) handle_.destroy();
  }
  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  Handle handle_;
};

// A handle to a started sequence; reads as finished once it ended or was stopped.
class SequenceRef {
 public:
  SequenceRef() = default;
  explicit SequenceRef(std::shared_ptr<SequenceState> s) : state_(std::move(s)) {}
  bool IsRunning() const { return state_ && !state_->finished; }
  const std::shared_ptr<SequenceState>& State() const { return state_; }

 private:
  std::shared_ptr<SequenceState> state_;
};

// Awaitables. Each stores what to wait for in the promise; the scheduler decides when to resume.
struct WaitSeconds {
  float seconds;
};

namespace detail {
double EngineTimeNow();
}

struct WaitSecondsAwaiter {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept {
    h.promise().wait = Wait{Wait::Kind::Seconds, detail::EngineTimeNow() + seconds, nullptr, nullptr};
  }
  void await_resume() const noexcept {}
};
inline WaitSecondsAwaiter operator co_await(WaitSeconds w) { return {w.seconds}; }

struct SequenceAwaiter {
  std::shared_ptr<SequenceState> other;
  bool await_ready() const noexcept { return !other || other->finished; }
  void await_suspend(Sequence::Handle h) const noexcept {
    h.promise().wait = Wait{Wait::Kind::Sequence, 0, nullptr, other};
  }
  void await_resume() const noexcept {}
};
inline SequenceAwaiter operator co_await(const SequenceRef& s) { return {s.State()}; }

}  // namespace eng
