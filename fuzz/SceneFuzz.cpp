// Fuzz target: scene and template files, from the bytes through the JSON reader to the entities
// and their component fields (built detached, as a scene load does before attaching them).
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/data/DataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::GameData game;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  eng::ParsedFile parsed = eng::ParseJsonText(text, "scenes/Fuzz.json");
  if (!parsed.error.empty()) return 0;
  eng::Engine& engine = *game.engine;
  eng::BuildScene(parsed.doc, "scenes/Fuzz.json", engine.Types(), engine.Assets());
  eng::BuildTemplate(parsed.doc, "templates/Fuzz.json", engine.Types(), engine.Assets());
  return 0;
}
