// ShopManager: loading and saving the item file, and the lookups and changes by item name.
#include "game/shop/ShopManager.h"

#include <system_error>
#include <utility>

#include "game/pooling/PoolingSystem.h"
#include "platform/data/DataFile.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/AtomicFile.h"
#include "platform/services/Log.h"

namespace game {
namespace {
namespace fs = std::filesystem;
}  // namespace

// An empty result means "no save folder": LoadItems then goes straight to the starting list, and
// SaveItems and OnCreated skip their file work. The test has to come first, because joining an
// empty folder with kItemFileRelativePath would give a path relative to the working directory.
fs::path ShopManager::ItemFile() const {
  const fs::path& saveDir = GetEngine().SaveDir();
  return saveDir.empty() ? fs::path() : saveDir / kItemFileRelativePath;
}

fs::path ShopManager::StartingItemFile() const { return GetEngine().DataDir() / kItemFileRelativePath; }

// Tries the save first and dispatches on what ReadSaved returns. Missing has no branch of its own:
// it falls through to the end, as does an empty save path, where the starting list is the only
// source left.
void ShopManager::LoadItems() {
  const fs::path file = ItemFile();
  const fs::path starting = StartingItemFile();
  if (!file.empty()) {
    ItemDatabase readable;
    const SaveRead read = ReadSaved(file, readable);
    if (read == SaveRead::Loaded) return;
    // A save that cannot be used: the shop starts again from the shipped list (or, without one,
    // from the entries of the bad file that still read).
    if (read == SaveRead::Unreadable) {
      LoadStarting(starting);
      return;
    }
    if (read == SaveRead::Replaced) {
      // LoadStarting fills itemDB before the emptiness test looks at it. When the starting list is
      // missing, bad or empty, the salvaged entries become the whole list. They are copied, not
      // moved, since the next line still reads `readable`.
      if (!LoadStarting(starting) || itemDB.list.empty()) itemDB = readable;
      CarryBoughtFlags(readable, itemDB);
      // LoadStarting has just cleared this flag. Setting it again before the save means that, if
      // the write fails, OnDestroyed still knows there is something to write.
      unsaved_ = true;
      // SaveItems calls LoadItems again after a successful write. The item file exists again by
      // then, so once it reads back the nested call ends at Loaded.
      SaveItems();
      return;
    }
  }
  std::error_code error;
  // Only an absent starting list is reported here; one that is present but bad has already been
  // logged by LoadStarting.
  if (!LoadStarting(starting) && fs::symlink_status(starting, error).type() == fs::file_type::not_found)
    eng::Log::Error(file.empty() ? starting.string() + ": no item file there"
                                 : file.string() + ": no item file there, nor a starting list at " + starting.string());
}

// Reads and parses into a local database and moves it into itemDB only when both steps succeed, so
// a false return leaves itemDB as it was.
bool ShopManager::LoadStarting(const fs::path& starting) {
  std::error_code error;
  if (fs::symlink_status(starting, error).type() == fs::file_type::not_found) return false;
  // The starting list ships with the game: it is never moved or saved over.
  std::string bytes;
  // An empty string means the read succeeded; ReadItemFile reports the other way, with an optional
  // that holds text only on failure. Both end up in `problem`.
  std::string problem = eng::ReadRegularFileInside(GetEngine().DataDir(), starting, kMaxItemFileBytes, bytes);
  ItemDatabase loaded;
  if (problem.empty())
    if (auto bad = ReadItemFile(bytes, loaded)) problem = *bad;
  if (!problem.empty()) {
    eng::Log::Error(starting.string() + ": " + problem);
    return false;
  }
  itemDB = std::move(loaded);
  // Showing the starting list is not a change, so OnDestroyed alone does not write it out as a
  // save.
  unsaved_ = false;
  return true;
}

// Sorts failures into two kinds: `unreadable` when the contents could not be obtained, and
// `problem` when the file is of the wrong kind or does not parse. Only the second kind is moved
// aside. itemDB changes only on Loaded, and the caller's `readable` only on Replaced.
ShopManager::SaveRead ShopManager::ReadSaved(const fs::path& file, ItemDatabase& readable) {
  const std::string name = file.string();
  std::error_code error;
  // symlink_status looks at the link itself, not at its target, which is what lets the is_symlink
  // test below succeed. A missing file is settled by its type before `error` is consulted, because
  // `error` may be set in that case too.
  const fs::file_status status = fs::symlink_status(file, error);
  if (status.type() == fs::file_type::not_found) return SaveRead::Missing;

  std::string bytes;
  std::string unreadable = error ? error.message() : "";
  std::optional<std::string> problem;
  if (unreadable.empty()) {
    if (!fs::is_regular_file(status)) {
      problem = fs::is_symlink(status) ? "is a symbolic link, not a file of the shop's own" : "is not a regular file";
    } else if (std::string why = eng::ReadRegularFile(file, kMaxItemFileBytes, bytes); !why.empty()) {
      unreadable = why;
    } else {
      ItemDatabase loaded;
      problem = ReadItemFile(bytes, loaded);
      if (!problem) {
        itemDB = std::move(loaded);
        unsaved_ = false;
        return SaveRead::Loaded;
      }
    }
  }
  // A file of ours that cannot be read (too large, no permission) is never saved over: its
  // contents may still be good.
  if (!unreadable.empty()) {
    // Nothing in this class sets saving_ back to true, so saving stays off for the life of this
    // object, even if a later LoadItems succeeds.
    saving_ = false;
    eng::Log::Error(name + ": cannot be read (" + unreadable + "), so the shop shows the starting list and will not save");
    return SaveRead::Unreadable;
  }

  // A bad file is moved aside whole; the shipped list takes its place, keeping the bought flags
  // of the entries that still read on their own.
  std::string reason;
  // The move can come before the salvage below because `bytes` already holds the contents in
  // memory. For a link or another non-regular file, `bytes` was never filled.
  const auto aside = eng::MoveAside(file, reason);
  if (!aside) {
    saving_ = false;
    eng::Log::Error(name + ": " + *problem + "; it could not be moved aside (" + reason +
                    "), so the shop shows the starting list and will not save");
    // Reported as Unreadable although the contents were read: the bad file still sits at the save
    // path, so the caller must not take the branch that saves.
    return SaveRead::Unreadable;
  }
  readable = ReadableItemEntries(bytes);
  eng::Log::Error(name + ": " + *problem + "; moved aside to " + aside->string() +
                  "; the shop starts again from the starting list, keeping the bought flags it could read");
  return SaveRead::Replaced;
}

// A successful save replaces itemDB with what the file now holds. Indexes, references and
// iterators into itemDB.list taken before this call must not be used after it.
void ShopManager::SaveItems() {
  const fs::path file = ItemFile();
  if (file.empty() || !saving_) return;
  if (const auto failure = eng::WriteFileAtomically(file, WriteItemFile(itemDB))) {
    eng::Log::Error(file.string() + ": could not save: " + *failure);
    return;
  }
  // Reached only after a successful write. The early returns leave the flag alone, so a change
  // that did not reach the file stays marked.
  unsaved_ = false;
  LoadItems();
}

// An entry without a name skips the name check and is still added. Duplicates are accepted too: a
// second entry with the same name goes behind the first, and BuyItem, RemoveItem and AddCostToItem
// reach only the first.
void ShopManager::AddItem(ItemEntry itemToAdd) {
  if (itemToAdd.itemName) {
    if (const auto problem = ItemNameProblem(*itemToAdd.itemName)) {
      eng::Log::Error("ShopManager: item name '" + EscapedForLog(*itemToAdd.itemName) + "' refused: it " + *problem);
      return;
    }
  }
  itemDB.list.push_back(std::move(itemToAdd));
  unsaved_ = true;
  SaveItems();
}

void ShopManager::AddItem(const std::string& itemName) { AddItem(ItemEntry{itemName}); }

// An unknown name changes nothing and triggers no save. Buying an item that is already bought sets
// the same flag and writes the file again.
void ShopManager::BuyItem(const std::string& itemName) {
  const std::optional<int> index = ReturnItemIndex(itemName);
  if (!index) return;
  itemDB.list[static_cast<size_t>(*index)].hasBought = true;
  unsaved_ = true;
  SaveItems();
}

void ShopManager::RemoveItem(const std::string& itemName) {
  const std::optional<int> index = ReturnItemIndex(itemName);
  if (!index) return;
  itemDB.list.erase(itemDB.list.begin() + *index);
  unsaved_ = true;
  SaveItems();
}

// An entry that has no name equals no string, so it is not found even when itemName is empty.
std::vector<ItemEntry> ShopManager::FindItemsByName(const std::string& itemName) const {
  std::vector<ItemEntry> found;
  for (const ItemEntry& entry : itemDB.list)
    if (entry.itemName == itemName) found.push_back(entry);
  return found;
}

// The silent lookup behind ReturnItemIndex, also used directly by AddCostToItem so that a price
// change does not log an index line.
std::optional<int> ShopManager::FindIndex(const std::string& itemName) const {
  for (size_t i = 0; i < itemDB.list.size(); ++i)
    if (itemDB.list[i].itemName == itemName) return static_cast<int>(i);
  return std::nullopt;
}

std::optional<int> ShopManager::ReturnItemIndex(const std::string& itemName) const {
  const std::optional<int> index = FindIndex(itemName);
  if (index) eng::Log::Info("Aradığın item listenin => " + std::to_string(*index) + ". indexinde");
  return index;
}

void ShopManager::AddCostToItem(const std::string& itemName, int amountToAdd) {
  const std::optional<int> index = FindIndex(itemName);
  if (!index) return;
  int& price = itemDB.list[static_cast<size_t>(*index)].price;
  int sum = 0;
  // Signed overflow is undefined in C++, so the builtin puts the result in `sum` and returns true
  // when it does not fit. A price of 2147483647 plus 1 is refused and the old price stays.
  if (__builtin_add_overflow(price, amountToAdd, &sum)) {
    eng::Log::Error("ShopManager: price of '" + EscapedForLog(itemName) + "' not changed: " + std::to_string(price) +
                    " + " + std::to_string(amountToAdd) + " is outside the int range");
    return;
  }
  price = sum;
  // Only marks the change. It reaches the file with the next save, at the latest in OnQuit or
  // OnDestroyed; a LoadItems that succeeds before then replaces the list and drops the new price.
  unsaved_ = true;
}

void ShopManager::CreateItemFromPool(const std::string& itemName) {
  PoolingSystem* pool = PoolingSystem::Instance();
  if (!pool || !pool->InstantiateAPS(itemName)) eng::Log::Info("Bu isimde bir Item Pool'da yok!");
}

void ShopManager::OnCreated() {
  // Temporaries of saves killed half-way are of no use to anyone.
  if (const fs::path file = ItemFile(); !file.empty()) eng::RemoveStaleTemporaries(file);
  LoadItems();
}

// Saves whether or not anything changed, unlike OnDestroyed. A first run that only showed the
// starting list therefore still leaves an item file in the save folder.
void ShopManager::OnQuit() { SaveItems(); }

void ShopManager::OnDestroyed() {
  if (unsaved_) SaveItems();
}

// itemName may be absent, so it is registered through a text getter and setter instead of as a
// plain field. The cast on AddItem picks the overload that takes a name.
void ShopManager::Register(eng::TypeRegistry& types) {
  types.AddRecordType<ItemEntry>("ItemEntry")
      .Property("itemName", &ItemEntry::NameText, &ItemEntry::SetNameText)
      .Field("price", &ItemEntry::price)
      .Field("hasBought", &ItemEntry::hasBought);
  types.AddRecordType<ItemDatabase>("ItemDatabase").Field("list", &ItemDatabase::list);
  // itemDB is shown (in snapshots, say) but comes from the item file: loading replaces what a scene sets.
  types.AddComponentType<ShopManager>("ShopManager")
      .Field("itemDB", &ShopManager::itemDB)
      .Operation("LoadItems", &ShopManager::LoadItems)
      .Operation("SaveItems", &ShopManager::SaveItems)
      .Operation("AddItem", static_cast<void (ShopManager::*)(const std::string&)>(&ShopManager::AddItem))
      .Operation("BuyItem", &ShopManager::BuyItem)
      .Operation("RemoveItem", &ShopManager::RemoveItem)
      .Operation("CreateItemFromPool", &ShopManager::CreateItemFromPool);
}

}  // namespace game
