// ShopManager: the shop's item database, loaded from the item file in the save folder (or, before
// the first save, from the starting list in the data folder), saved atomically after each change,
// and looked up by item name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/core/Singleton.h"
#include "game/shop/ItemDatabase.h"

namespace eng {
class TypeRegistry;
}

namespace game {

// The item file's place below the save folder, and the starting list's below the data folder.
inline constexpr const char* kItemFileRelativePath = "Base/Scripts/Systems/ShopSystem/StreamingFiles/XML/item_data.xml";

class ShopManager : public ComponentSingleton<ShopManager> {
 public:
  ItemDatabase itemDB;

  // Reads the item file into itemDB (at most kMaxItemFileBytes). A file that cannot be used logs one
  // error line naming it: a bad file (not the layout, not a regular file) is moved aside to
  // "<file>.corrupt", the starting list takes its place with the bought flags of the bad file's
  // readable entries (CarryBoughtFlags), and that is saved; one that cannot be read (too large, no
  // permission) or moved aside stops all later saves so it is never written over, and the shop
  // shows the starting list. Without a file in the save folder the starting list of the data
  // folder is read.
  void LoadItems();
  // Writes itemDB to the item file atomically, then reads it back. A failed save logs an error,
  // leaves the file as it was and keeps itemDB. Without a save folder nothing is written.
  void SaveItems();
  // Appends the entry, then saves. An entry whose name the file could not carry (invalid UTF-8, a
  // control character) is refused with an error line.
  void AddItem(ItemEntry itemToAdd);
  // The same for an entry with this name, price 0, not bought (operations take one argument).
  void AddItem(const std::string& itemName);
  // Marks the first entry with the name as bought, then saves; no gems are taken.
  void BuyItem(const std::string& itemName);
  // Removes the first entry with the name, then saves.
  void RemoveItem(const std::string& itemName);
  // Copies of every entry with exactly this name, in list order.
  std::vector<ItemEntry> FindItemsByName(const std::string& itemName) const;
  // The position of the first entry with the name, logging "Aradığın item listenin => N. indexinde";
  // nothing (and no line) when no entry carries it.
  std::optional<int> ReturnItemIndex(const std::string& itemName) const;
  // Adds `amountToAdd` (may be negative) to the first such entry's price, without saving; a sum
  // outside the int range is refused with an error line.
  void AddCostToItem(const std::string& itemName, int amountToAdd);
  // Takes a copy from the object pool by the pool identifier `itemName`; logs
  // "Bu isimde bir Item Pool'da yok!" when there is no pool or it gives nothing.
  void CreateItemFromPool(const std::string& itemName);

  // The item file in the save folder, empty when the engine saves nothing; the starting list.
  std::filesystem::path ItemFile() const;
  std::filesystem::path StartingItemFile() const;

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;
  void OnQuit() override;
  // A shop that goes away with its scene saves what has not reached the file yet.
  void OnDestroyed() override;

 private:
  std::optional<int> FindIndex(const std::string& itemName) const;
  enum class SaveRead { Missing, Loaded, Replaced, Unreadable };
  // Reads the save folder's item file into itemDB; for a bad file (Replaced: it was moved aside)
  // also the entries of it that still read.
  SaveRead ReadSaved(const std::filesystem::path& file, ItemDatabase& readable);
  // Reads the starting list into itemDB; false (with an error line when it is bad) otherwise.
  bool LoadStarting(const std::filesystem::path& starting);

  bool saving_ = true;     // false once a file could not be read or moved aside
  bool unsaved_ = false;   // itemDB differs from what was last read or written
};

}  // namespace game
