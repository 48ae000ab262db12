// Entity and Scene: hierarchy edits (activation, re-parenting), paths and lookups by path.
#include "platform/core/Entity.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/services/Log.h"

namespace eng {

// Edits the entity tree and resolves slash-separated names in it. An edit that goes through
// changes the stored state first and then tells the current engine, if there is one, so the engine
// reads the finished result. Path climbs the parent links, while Scene::Find picks a root by name
// and leaves the rest of the path to FindChild.
Entity::~Entity() = default;

void Entity::SetActiveSelf(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  if (Engine* engine = Engine::CurrentOrNull()) engine->OnActiveSelfChanged(*this);
}

void Entity::AttachComponent(std::unique_ptr<Component> component) {
  // The reference outlives the move below: the component stays at the same address once the list
  // owns it.
  Component& c = *component;
  c.entity_ = this;
  components_.push_back(std::move(component));
  if (Engine* engine = Engine::CurrentOrNull()) engine->OnComponentAttached(c);
}

std::string Entity::Path() const {
  std::string path;
  for (const Entity* e = this; e; e = e->parent_) path = "/" + e->name_ + path;
  return path;
}

Entity* Entity::FindChild(std::string_view relativePath) const {
  const Entity* current = this;
  while (!relativePath.empty() && current) {
    const size_t slash = relativePath.find('/');
    const std::string_view part = relativePath.substr(0, slash);
    // Stays null when no child matches, which ends the outer loop; among children of equal name
    // the first wins.
    const Entity* next = nullptr;
    for (auto& child : current->children_)
      if (child->name_ == part) {
        next = child.get();
        break;
      }
    current = next;
    // "Form/Agree" leaves "Agree" for the next round; a part without a slash leaves nothing and
    // ends the walk.
    relativePath = slash == std::string_view::npos ? std::string_view{} : relativePath.substr(slash + 1);
  }
  // An empty path never leaves this entity and so yields nullptr, not the entity itself.
  return const_cast<Entity*>(current == this ? nullptr : current);
}

void Entity::SetParent(Entity* parent, bool keepWorld) {
  if (parent == parent_) return;
  if (dying_ || (parent && parent->dying_)) {
    Log::Error("cannot move '" + Path() + "' under '" + (parent ? parent->Path() : std::string("/")) +
               "': " + (dying_ ? "it" : "the new parent") + " is being destroyed");
    return;
  }
  // Starts at the new parent itself, so parenting an entity to itself is refused too.
  for (const Entity* p = parent; p; p = p->parent_)
    if (p == this) {
      Log::Error("cannot make '" + Path() + "' a child of its own descendant '" + parent->Path() + "'");
      return;
    }
  Engine* engine = Engine::CurrentOrNull();
  // World values derive from the parent chain, so they must be read before parent_ changes.
  const Vec3 worldPos = transform_.Position();
  const Quat worldRot = transform_.Rotation();
  const Vec3 worldScale = transform_.LossyScale();

  // Take ownership out of the current owner (parent or scene).
  std::unique_ptr<Entity> owned;
  auto& from = parent_ ? parent_->children_ : scene_->roots_;
  auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
  if (it == from.end()) return;
  // Moved out before the erase, which would otherwise destroy this entity.
  owned = std::move(*it);
  from.erase(it);

  Scene* oldScene = scene_;
  Scene* newScene = parent ? parent->scene_ : scene_;
  const Transform::Counts before = transform_.CountsNow();
  parent_ = parent;
  transform_.Reparented(before);  // the world placement now derives from another chain
  if (parent) parent->children_.push_back(std::move(owned));
  else newScene->roots_.push_back(std::move(owned));
  struct Walk {
    static void Set(Entity& e, Scene* s) {
      e.scene_ = s;
      for (auto& c : e.children_) Set(*c, s);
    }
  };
  // The whole subtree changes scene with its top entity.
  Walk::Set(*this, newScene);

  if (keepWorld) {
    transform_.SetPosition(worldPos);
    transform_.SetRotation(worldRot);
    const Vec3 parentScale = parent ? parent->transform_.LossyScale() : Vec3{1, 1, 1};
    // World scale 6 under parent scale 2 gives local 3; a zero parent scale keeps the world value.
    auto safeDiv = [](float a, float b) { return b == 0 ? a : a / b; };
    transform_.SetLocalScale({safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                              safeDiv(worldScale.z, parentScale.z)});
  }
  if (engine) engine->OnParentChanged(*this, oldScene);
}

Scene::~Scene() = default;

Entity* Scene::Find(std::string_view path) const {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const size_t slash = path.find('/');
  const std::string_view rootName = path.substr(0, slash);
  for (auto& root : roots_)
    if (root->Name() == rootName)
      return slash == std::string_view::npos ? root.get() : root->FindChild(path.substr(slash + 1));
  return nullptr;
}

}  // namespace eng
