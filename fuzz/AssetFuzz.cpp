// Fuzz target: asset and template files read by name through the asset store, from the file on
// disk (as the game reads them) to the decoded asset and its check.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/data/Asset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::GameData game;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  game.Write("assets/Fuzz.json", text);
  game.Write("templates/Fuzz.json", text);
  eng::AssetStore& store = game.engine->Assets();
  store.Clear();
  std::string error;
  store.Load(typeid(eng::Asset), "Fuzz", error);
  store.Load<eng::Template>("Fuzz", error);
  return 0;
}
