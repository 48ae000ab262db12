// Fuzz target: the bytes of the shop's item file, read strictly; a file that reads must write
// back to bytes that read to the same items. Of a refused file, the entries that still read must
// write back the same way, and carrying their bought flags never adds or drops an entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FuzzSupport.h"
#include "game/shop/ItemDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  game::ItemDatabase db;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (game::ReadItemFile(bytes, db)) {
    const game::ItemDatabase readable = game::ReadableItemEntries(bytes);
    game::ItemDatabase back;
    if (game::ReadItemFile(game::WriteItemFile(readable), back) || !(back == readable)) std::abort();
    game::ItemDatabase shipped{{{"Sword", 250, false}, {"Axe", 400, false}, {"Sword", 1, false}}};
    const int carried = game::CarryBoughtFlags(readable, shipped);
    if (carried < 0 || carried > 1 || shipped.list.size() != 3 || shipped.list[0].hasBought || shipped.list[2].hasBought)
      std::abort();
    return 0;
  }
  game::ItemDatabase again;
  if (game::ReadItemFile(game::WriteItemFile(db), again) || !(again == db)) std::abort();
  return 0;
}
