// ShopManager: loading and saving the item file, and the lookups and changes by item name.
#include "game/shop/ShopManager.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/data/TypeRegistry.h"
#include "platform/services/AtomicFile.h"
#include "platform/services/Log.h"

namespace game {
namespace {
namespace fs = std::filesystem;
}  // namespace

fs::path ShopManager::ItemFile() const {
  const fs::path& saveDir = GetEngine().SaveDir();
  return saveDir.empty() ? fs::path() : saveDir / kItemFileRelativePath;
}

fs::path ShopManager::StartingItemFile() const { return GetEngine().DataDir() / kItemFileRelativePath; }

void ShopManager::LoadItems() {
  const fs::path file = ItemFile();
  if (!file.empty() && LoadFrom(file, /*moveAsideWhenBad=*/true)) return;
  const fs::path starting = StartingItemFile();
  if (LoadFrom(starting, /*moveAsideWhenBad=*/false)) return;
  eng::Log::Error(file.empty() ? starting.string() + ": no item file there"
                               : file.string() + ": no item file there, nor a starting list at " + starting.string());
}

bool ShopManager::LoadFrom(const fs::path& file, bool moveAsideWhenBad) {
  const std::string name = file.string();
  // A file of ours that cannot be read is never saved over: its contents may still be good.
  const auto unreadable = [&](const std::string& reason) {
    if (moveAsideWhenBad) saving_ = false;
    eng::Log::Error(name + ": cannot be read (" + reason + ")" + (moveAsideWhenBad ? ", so the shop will not save" : ""));
    return true;
  };

  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (status.type() == fs::file_type::not_found) return false;
  if (error) return unreadable(error.message());

  std::optional<std::string> problem;
  if (!fs::is_regular_file(status)) {
    problem = "is not a regular file";
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) return unreadable(std::generic_category().message(errno));
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return unreadable(std::generic_category().message(errno));
    ItemDatabase loaded;
    problem = ReadItemFile(bytes, loaded);
    if (!problem) {
      itemDB = std::move(loaded);
      unsaved_ = false;
      return true;
    }
  }

  if (!moveAsideWhenBad) {  // the starting list ships with the game; it is not ours to move
    eng::Log::Error(name + ": " + *problem);
    return true;
  }
  std::string reason;
  if (const auto aside = eng::MoveAside(file, reason)) {
    eng::Log::Error(name + ": " + *problem + "; moved aside to " + aside->string());
  } else {
    saving_ = false;
    eng::Log::Error(name + ": " + *problem + "; it could not be moved aside (" + reason + "), so the shop will not save");
  }
  return true;
}

void ShopManager::SaveItems() {
  const fs::path file = ItemFile();
  if (file.empty() || !saving_) return;
  if (const auto failure = eng::WriteFileAtomically(file, WriteItemFile(itemDB))) {
    eng::Log::Error(file.string() + ": could not save: " + *failure);
    return;
  }
  unsaved_ = false;
  LoadItems();
}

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

std::vector<ItemEntry> ShopManager::FindItemsByName(const std::string& itemName) const {
  std::vector<ItemEntry> found;
  for (const ItemEntry& entry : itemDB.list)
    if (entry.itemName == itemName) found.push_back(entry);
  return found;
}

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
  if (__builtin_add_overflow(price, amountToAdd, &sum)) {
    eng::Log::Error("ShopManager: price of '" + EscapedForLog(itemName) + "' not changed: " + std::to_string(price) +
                    " + " + std::to_string(amountToAdd) + " is outside the int range");
    return;
  }
  price = sum;
  unsaved_ = true;
}

void ShopManager::OnCreated() { LoadItems(); }

void ShopManager::OnQuit() { SaveItems(); }

void ShopManager::OnDestroyed() {
  if (unsaved_) SaveItems();
}

void ShopManager::Register(eng::TypeRegistry& types) {
  types.AddComponentType<ShopManager>("ShopManager")
      .Operation("LoadItems", &ShopManager::LoadItems)
      .Operation("SaveItems", &ShopManager::SaveItems)
      .Operation("AddItem", static_cast<void (ShopManager::*)(const std::string&)>(&ShopManager::AddItem))
      .Operation("BuyItem", &ShopManager::BuyItem)
      .Operation("RemoveItem", &ShopManager::RemoveItem);
}

}  // namespace game
