// Work handed off the main thread (a scene file's read, a navigation mesh's build): on a worker
// thread where the platform has threads, else right here on the calling thread, so the result is
// ready at once. The browser build without threads takes the second path itself: there, starting
// a thread does not fail, it waits for ever.
#pragma once

#include <exception>
#include <future>
#include <system_error>
#include <type_traits>
#include <utility>

namespace eng {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kWorkerThreads = false;
#else
inline constexpr bool kWorkerThreads = true;
#endif

// Runs `work` on a worker thread, or on this one when there are none or none can be started.
template <typename Work>
std::future<std::invoke_result_t<Work&>> RunInBackground(Work work) {
  using Result = std::invoke_result_t<Work&>;
  if constexpr (kWorkerThreads) {
    try {
      return std::async(std::launch::async, std::move(work));
    } catch (const std::system_error&) {
      // no thread could start: done here below
    }
  }
  std::promise<Result> done;
  try {
    done.set_value(work());
  } catch (...) {  // as from a worker: the exception comes out of the future's get()
    done.set_exception(std::current_exception());
  }
  return done.get_future();
}

}  // namespace eng
