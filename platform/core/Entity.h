// Entity: a named node of a scene with its own active flag, a transform, an ordered list of
// components and owned children. Ownership follows the hierarchy: a scene owns its root entities
// and an entity owns its children. Lookups walk components in the order they were added.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

namespace eng {

class Scene;

class Entity : public Object {
 public:
  explicit Entity(std::string name) : name_(std::move(name)), transform_(*this) {}
  ~Entity() override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Own flag, and whether the entity and all its ancestors are active inside a loaded scene.
  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActiveSelf(bool active);

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }
  Entity* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<Entity>>& Children() const { return children_; }
  Scene* GetScene() const { return scene_; }
  // True while the hooks of its destruction (or of its scene's unload) run: it can no longer move.
  bool IsDying() const { return dying_; }
  // True when this entity or one above it is going away: to be destroyed at the end of the frame,
  // or being destroyed now (its destruction hooks, or its scene's unload, are running).
  bool IsGoingAway() const {
    for (const Entity* e = this; e; e = e->parent_)
      if (e->IsDestroyPending() || e->dying_) return true;
    return false;
  }
  // Re-parents this entity (nullptr: a root of the parent's scene, or of the active scene).
  // keepWorld keeps the world placement; otherwise the local values stay as they are. A dying
  // entity, or a move under a dying one, is refused with an error line.
  void SetParent(Entity* parent, bool keepWorld = true);
  // The entity's path from its scene root, e.g. "/Canvas/AgreeForm".
  std::string Path() const;
  // A descendant by relative path ("Form/Agree"), or nullptr.
  Entity* FindChild(std::string_view relativePath) const;

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    AttachComponent(std::move(owned));
    return raw;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // For data readers building a detached entity (not yet in a scene): no hooks run.
  void AttachForBuild(std::unique_ptr<Component> component) {
    component->entity_ = this;
    components_.push_back(std::move(component));
  }
  void AdoptForBuild(std::unique_ptr<Entity> child) {
    const Transform::Counts before = child->transform_.CountsNow();
    child->parent_ = this;
    child->transform_.Reparented(before);
    children_.push_back(std::move(child));
  }

  // The first component of type T on this entity.
  template <class T>
  T* Get() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetAll() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // This entity first, then its parent, and so on up.
  template <class T>
  T* FindInAncestors() const {
    for (const Entity* e = this; e; e = e->parent_)
      if (T* t = e->Get<T>()) return t;
    return nullptr;
  }
  // Depth-first from this entity; inactive entities (and their subtrees) are skipped unless asked.
  template <class T>
  T* FindInDescendants(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = Get<T>()) return t;
    for (auto& child : children_)
      if (T* t = child->FindInDescendants<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindAllInDescendants(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectDescendants<T>(out, includeInactive);
    return out;
  }

 private:
  friend class Engine;
  friend struct EntityAccess;
  template <class T>
  void CollectDescendants(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& child : children_) child->CollectDescendants<T>(out, includeInactive);
  }
  void AttachComponent(std::unique_ptr<Component> component);

  std::string name_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool dying_ = false;  // set on a whole subtree before any of its destruction hooks runs
  Transform transform_;
  Entity* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<Entity>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace eng
