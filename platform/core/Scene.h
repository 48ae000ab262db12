// Scene: a loaded set of root entities made from one scene file of the build list (or the
// engine's scene for entities kept across loads). A SceneRef is a handle that reads empty once the
// scene has been unloaded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Entity.h"
#include "platform/core/Object.h"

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

}  // namespace eng
