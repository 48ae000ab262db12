// The world as JSON: scenes, entities depth-first, components with their registered fields.
#include "app/Snapshot.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/data/FieldCodec.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/AtomicFile.h"

namespace app {

namespace {

// Builds a JSON tree from the live engine and writes it as text. SnapshotWorld makes one write
// context and hands it through SceneJson to AddEntity, which calls itself for the children. The
// entities of a scene still end up in one flat array, where the path shows the nesting. The
// ordered JSON type keeps keys in the order they are assigned here.
void AddEntity(eng::Engine& engine, const eng::WriteContext& ctx, const eng::Entity& e, nlohmann::ordered_json& out) {
  nlohmann::ordered_json entity;
  entity["path"] = e.Path();
  entity["activeSelf"] = e.ActiveSelf();
  entity["activeInHierarchy"] = e.ActiveInHierarchy();
  entity["position"] = eng::FieldCodec<eng::Vec3>::Encode(e.GetTransform().Position(), ctx);
  entity["scale"] = eng::FieldCodec<eng::Vec3>::Encode(e.GetTransform().LocalScale(), ctx);
  nlohmann::ordered_json components = nlohmann::ordered_json::array();
  for (const auto& owned : e.Components()) {
    const eng::Component& c = *owned;
    // typeid of a reference gives the concrete component class, not the base. A class the registry
    // does not find gives null here, and its component is still listed, with an empty "fields"
    // object and no "runtime".
    const eng::ClassInfo* info = engine.Types().Find(typeid(c));
    nlohmann::ordered_json component;
    component["type"] = engine.Types().NameOf(typeid(c));
    component["enabled"] = c.Enabled();
    component["fields"] = info ? engine.Types().EncodeFields(*info, static_cast<const void*>(&c), ctx)
                               : nlohmann::ordered_json::object();
    if (info)
      if (nlohmann::ordered_json runtime = engine.Types().EncodeRuntime(*info, static_cast<const void*>(&c));
          !runtime.is_null())
        component["runtime"] = std::move(runtime);
    components.push_back(std::move(component));
  }
  entity["components"] = std::move(components);
  out.push_back(std::move(entity));
  // The parent is already in the array, so parents come before children: A with children B and C,
  // where B has child D, gives A, B, D, C.
  for (const auto& child : e.Children()) AddEntity(engine, ctx, *child, out);
}

nlohmann::ordered_json SceneJson(eng::Engine& engine, const eng::WriteContext& ctx, const eng::Scene& scene) {
  nlohmann::ordered_json s;
  s["name"] = scene.Name();
  s["buildIndex"] = scene.BuildIndex();
  // Compares addresses, so of two loaded scenes with the same name only the active one is marked.
  s["active"] = engine.ActiveScene() == &scene;
  nlohmann::ordered_json entities = nlohmann::ordered_json::array();
  for (const auto& root : scene.Roots()) AddEntity(engine, ctx, *root, entities);
  s["entities"] = std::move(entities);
  return s;
}

}  // namespace

nlohmann::ordered_json SnapshotWorld(eng::Engine& engine) {
  const eng::WriteContext ctx = engine.Types().MakeWriteContext();
  nlohmann::ordered_json world;
  // Keeps four decimals: 1.23456 becomes 1.2346.
  world["t"] = std::round(engine.Time() * 1e4) / 1e4;
  world["frame"] = engine.FrameCount();
  nlohmann::ordered_json scenes = nlohmann::ordered_json::array();
  for (int i = 0; i < engine.LoadedSceneCount(); ++i) scenes.push_back(SceneJson(engine, ctx, *engine.LoadedSceneAt(i)));
  // The persistent scene comes last, and only when it has root entities.
  if (!engine.PersistentScene().Roots().empty()) scenes.push_back(SceneJson(engine, ctx, engine.PersistentScene()));
  world["scenes"] = std::move(scenes);
  return world;
}

std::string WriteSnapshot(eng::Engine& engine, const std::filesystem::path& file) {
  // With the replace handler, invalid UTF-8 in a name or field becomes a replacement character;
  // the default handler would throw and lose the snapshot.
  const std::string text = SnapshotWorld(engine).dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (const auto failure = eng::WriteFileAtomically(file, text, eng::MissingFolder::Refuse)) return *failure;
  return {};
}

}  // namespace app
