// Scene: a loaded set of root entities made from one scene file of the build list (or the
// engine's scene for entities kept across loads). A SceneRef is a handle that reads empty once the
// scene has been unloaded. AsyncOp is the handle of an asynchronous scene operation; awaiting it
// in a timed sequence hands back the scene it loaded or its failure.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Entity.h"
#include "platform/core/Object.h"
#include "platform/core/Sequence.h"

namespace eng {

class Scene : public Object {
 public:
  Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
  ~Scene() override;

  const std::string& Name() const { return name_; }
  // Position in the build list; -1 for the scene of entities kept across loads.
  int BuildIndex() const { return buildIndex_; }
  bool IsLoaded() const { return loaded_; }
  const std::vector<std::unique_ptr<Entity>>& Roots() const { return roots_; }
  // A root entity by name, or a descendant by absolute path ("/Canvas/Form").
  Entity* Find(std::string_view path) const;

 private:
  friend class Engine;
  friend class Entity;
  std::string name_;
  int buildIndex_;
  bool loaded_ = false;
  std::vector<std::unique_ptr<Entity>> roots_;
};

using SceneRef = Ref<Scene>;

// Shared state of an asynchronous scene operation; set on the main thread when it completes.
struct AsyncOpState {
  bool done = false;
  bool failed = false;
  SceneRef scene;  // the scene a load made
};

// What awaiting a scene operation hands back.
struct SceneOpResult {
  bool failed = false;
  // The scene a load made; empty for an unload, a failure, or a scene already unloaded again.
  SceneRef scene;
};

// Handle to an asynchronous scene operation. A sequence can co_await it.
class AsyncOp {
 public:
  AsyncOp() = default;
  explicit AsyncOp(std::shared_ptr<AsyncOpState> state) : state_(std::move(state)) {}
  bool IsDone() const { return !state_ || state_->done; }
  bool Failed() const { return state_ && state_->failed; }
  // The scene a finished load made (empty otherwise).
  SceneRef LoadedScene() const { return state_ ? state_->scene : SceneRef(); }
  const std::shared_ptr<AsyncOpState>& State() const { return state_; }

 private:
  std::shared_ptr<AsyncOpState> state_;
};

struct AsyncOpAwaiter {
  std::shared_ptr<AsyncOpState> op;
  bool await_ready() const noexcept { return !op || op->done; }
  void await_suspend(Sequence::Handle h) const noexcept {
    h.promise().wait = Wait{Wait::Kind::Operation, 0, op, nullptr};
  }
  SceneOpResult await_resume() const noexcept {
    return op ? SceneOpResult{op->failed, op->scene} : SceneOpResult{true, {}};
  }
};
inline AsyncOpAwaiter operator co_await(const AsyncOp& op) { return {op.State()}; }

}  // namespace eng
