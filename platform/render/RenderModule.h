// The drawing module: registers the camera, mesh renderer and material types and keeps the dense
// lists of live cameras (in the order they were enabled) and live mesh renderers, so drawing never
// walks the entity tree to find them.
#pragma once

#include <vector>

#include "platform/core/Module.h"

namespace eng {

class Camera;
class MeshRenderer;

class RenderModule : public EngineModule {
 public:
  void RegisterTypes(TypeRegistry& types) override;

  const std::vector<Camera*>& Cameras() const { return cameras_; }
  const std::vector<MeshRenderer*>& Renderers() const { return renderers_; }

  // Called by the components when they become live and when they stop being live.
  void Add(Camera& camera);
  void Remove(Camera& camera);
  void Add(MeshRenderer& renderer);
  void Remove(MeshRenderer& renderer);

 private:
  std::vector<Camera*> cameras_;
  std::vector<MeshRenderer*> renderers_;
};

}  // namespace eng
