// Fuzz target: the bytes of the shop's item file, read strictly; a file that reads must write
// back to bytes that read to the same items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FuzzSupport.h"
#include "game/shop/ItemDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  game::ItemDatabase db;
  if (game::ReadItemFile(std::string_view(reinterpret_cast<const char*>(data), size), db)) return 0;
  game::ItemDatabase again;
  if (game::ReadItemFile(game::WriteItemFile(db), again) || !(again == db)) std::abort();
  return 0;
}
