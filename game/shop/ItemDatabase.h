// The shop's items (name, price, bought flag) and the item file they are kept in: an XML file
// written in one fixed layout and read back strictly, so a save can always be loaded again.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct ItemEntry {
  std::optional<std::string> itemName;  // no name: the file has no itemName element for the entry
  int price = 0;
  bool hasBought = false;

  // The name as scene files and snapshots show it, which know no "no name": an empty text.
  std::string NameText() const { return itemName.value_or(""); }
  void SetNameText(std::string text) {
    itemName = text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
  }

  bool operator==(const ItemEntry&) const = default;
};

struct ItemDatabase {
  // In file order. Names need not be unique; lookups take the first entry with a name.
  std::vector<ItemEntry> list;

  bool operator==(const ItemDatabase&) const = default;
};

// The item file's bytes for `db`: a UTF-8 byte-order mark, the XML declaration (version 1.0,
// encoding utf-8), the root ItemDatabase declaring the xsi and xsd prefixes in that order, then
// ShopItems with one ItemEntry per entry (itemName, price, hasBought), one element per line, two
// blanks per level, LF line ends. An empty list is written as <ShopItems />.
std::string WriteItemFile(const ItemDatabase& db);

// Reads item file bytes into `out`, which is replaced only when the whole file is good. Returns what
// is wrong otherwise: not XML (with line and column), a root other than one ItemDatabase, a field
// element given twice or holding elements, a price that is not a whole number in the int range, a
// hasBought other than true / false / 1 / 0, or a name that WriteItemFile could not write back.
// Missing elements keep their defaults and elements of other names are skipped.
std::optional<std::string> ReadItemFile(std::string_view bytes, ItemDatabase& out);

// The largest item file read; a larger one is refused whole (and never saved over).
inline constexpr std::size_t kMaxItemFileBytes = 1u << 20;  // 1 MiB

// Of item file bytes that ReadItemFile refused: every entry that still reads on its own, when the
// bytes are well-formed XML with the ItemDatabase root (otherwise none).
ItemDatabase ReadableItemEntries(std::string_view bytes);

// Sets the bought flag in `into` of every entry bought in `from`, where the name picks one entry
// for sure: it is carried by exactly one entry of each list. Returns how many flags were set.
int CarryBoughtFlags(const ItemDatabase& from, ItemDatabase& into);

// Why `name` cannot be an item's name (it is not valid UTF-8 or holds a control character, so
// the file could not carry it faithfully), or nothing when it can.
std::optional<std::string> ItemNameProblem(std::string_view name);

// `text` with every byte outside printable ASCII shown as \xNN, for messages about bad names.
std::string EscapedForLog(std::string_view text);

}  // namespace game
