// Writing the item file with pugixml in its fixed layout, and reading it back strictly: the
// structure is checked element by element and every number and flag must be well formed.
#include "game/shop/ItemDatabase.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <pugixml.hpp>
#include <map>
#include <sstream>

namespace game {
namespace {

// Turns the item list into XML and back, and merges bought flags between two lists. Both readers
// go through ParseDocument for the root and ReadEntry for each entry; ReadItemFile gives up at the
// first problem, while ReadableItemEntries drops just the entries that fail. Most checks return an
// optional text in which nothing means success, and callers put the place in front of it, so a
// message names the path to the bad field. Names pass the same ItemNameProblem check that is
// offered to callers outside.
constexpr const char* kSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kSchemaNamespace = "http://www.w3.org/2001/XMLSchema";

// Fills the digits from the right, so Hex(0x1F, 4) gives "001F". Higher digits that do not fit are
// dropped; the callers here pass a byte with 2 digits or a control code up to 0x9F with 4, so none
// are lost.
std::string Hex(unsigned value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) out[static_cast<size_t>(i)] = kHex[value & 0xF];
  return out;
}

// The code point of the UTF-8 sequence at `at` (advancing `at`), or nothing when the bytes there
// are not a shortest-form encoding of a Unicode scalar value.
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // Needs `at` to be inside the text; the loop in ItemNameProblem ensures it.
  const unsigned char lead = byte(at);
  size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07;
  } else {
    // Bytes 80 to BF only continue a sequence, C0 and C1 could only begin overlong forms, and F5
    // upwards would pass U+10FFFF.
    return std::nullopt;
  }
  if (at + length > text.size()) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes (3 << 6) | 0x29 =
    // 0xE9.
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  // Indexed by sequence length, this rejects overlong forms: E0 80 80 decodes to 0, below the
  // 0x800 a three-byte form must reach. ED A0 80 decodes to 0xD800 and fails as a surrogate.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  at += length;
  return value;
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Shown in messages: at most 40 bytes of what was found, escaped.
std::string Quoted(std::string_view text) {
  constexpr size_t kMax = 40;
  // The cut comes before escaping, so 40 bytes can show as up to 160 characters. A multi-byte
  // character split by the cut does no harm, since its bytes are shown as \xNN.
  std::string shown = EscapedForLog(text.substr(0, kMax));
  if (text.size() > kMax) shown += "...";
  return "'" + shown + "'";
}

// "line L, column C" of byte `offset` in `bytes` (columns count bytes).
std::string Position(std::string_view bytes, ptrdiff_t offset) {
  const size_t end = std::min(bytes.size(), static_cast<size_t>(std::max<ptrdiff_t>(offset, 0)));
  size_t line = 1, column = 1;
  for (size_t i = 0; i < end; ++i) {
    if (bytes[i] == '\n') ++line, column = 1;
    else ++column;
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The text content of a field element (its text and CDATA pieces joined), or an error when it
// holds elements.
std::optional<std::string> FieldText(const pugi::xml_node& field, std::string& text) {
  text.clear();
  for (const pugi::xml_node& part : field.children()) {
    if (part.type() == pugi::node_element) return std::string("holds the element <") + part.name() + ">";
    // Pieces are joined without a separator, so text split by a comment, as in 1<!-- x -->2, reads
    // as "12".
    if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata) text += part.value();
  }
  return std::nullopt;
}

std::optional<std::string> ParsePrice(std::string_view text, int& out) {
  // An optional sign, then decimal digits; from_chars takes '-' but not '+'.
  std::string_view digits = Trimmed(text);
  if (digits.starts_with('+')) {
    digits.remove_prefix(1);
    // Without this check "+-5" would lose its plus sign and be read as -5.
    if (digits.starts_with('-')) return Quoted(text) + " is not a whole number";
  }
  // The wider type lets a number such as 3000000000 parse and then fail the int range check below;
  // one too large even for 64 bits is reported by from_chars itself.
  int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::result_out_of_range) return Quoted(text) + " is outside the int range";
  // The end must be reached, so "12 3" and "1.5" are refused; empty text fails because it has no
  // digits.
  if (error != std::errc() || end != digits.data() + digits.size()) return Quoted(text) + " is not a whole number";
  if (value < INT_MIN || value > INT_MAX) return Quoted(text) + " is outside the int range";
  out = static_cast<int>(value);
  return std::nullopt;
}

std::optional<std::string> ParseFlag(std::string_view text, bool& out) {
  const std::string_view word = Trimmed(text);
  // Only surrounding blanks are forgiven; the words are case-sensitive, so "True" is refused.
  if (word == "true" || word == "1") out = true;
  else if (word == "false" || word == "0") out = false;
  else return Quoted(text) + " is not true or false";
  return std::nullopt;
}

// Fields may come in any order, and absent ones keep the entry's defaults. On a problem the entry
// may already be partly filled, so both callers discard it.
std::optional<std::string> ReadEntry(const pugi::xml_node& node, ItemEntry& entry) {
  bool seenName = false, seenPrice = false, seenFlag = false;
  for (const pugi::xml_node& field : node.children()) {
    if (field.type() != pugi::node_element) continue;
    const std::string_view name = field.name();
    // Picks the flag that detects a repeated field; a null pointer marks an element of another
    // name, which is skipped.
    bool* seen = name == "itemName" ? &seenName : name == "price" ? &seenPrice : name == "hasBought" ? &seenFlag : nullptr;
    if (!seen) continue;
    const std::string where = std::string(name) + ": ";
    if (*seen) return where + "given more than once";
    *seen = true;
    std::string text;
    if (auto problem = FieldText(field, text)) return where + *problem;
    std::optional<std::string> problem;
    if (name == "itemName") {
      problem = ItemNameProblem(text);
      // The name is kept untrimmed, blanks included. An empty element gives an empty name, which
      // stays distinct from no name at all, as WriteItemFile also keeps it.
      if (!problem) entry.itemName = std::move(text);
    } else if (name == "price") {
      problem = ParsePrice(text, entry.price);
    } else {
      problem = ParseFlag(text, entry.hasBought);
    }
    if (problem) return where + *problem;
  }
  return std::nullopt;
}

}  // namespace

// Bytes are escaped one by one, so "é" in UTF-8 becomes \xC3\xA9. A backslash passes unchanged, so
// the result is meant for display and cannot be reliably turned back.
std::string EscapedForLog(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) out += c;
    else out += "\\x" + Hex(byte, 2);
  }
  return out;
}

std::optional<std::string> ItemNameProblem(std::string_view name) {
  for (size_t at = 0; at < name.size();) {
    const size_t start = at;
    const std::optional<char32_t> code = DecodeUtf8(name, at);
    if (!code) return "is not valid UTF-8 at byte " + std::to_string(start);
    // Covers tab and line breaks too, as well as DEL and the range 80 to 9F. An empty name never
    // enters the loop and is accepted.
    if (*code < 0x20 || (*code >= 0x7F && *code <= 0x9F))
      return "holds the control character U+" + Hex(*code, 4) + " at byte " + std::to_string(start);
  }
  return std::nullopt;
}

// Names are not checked here, so they should have passed ItemNameProblem first: c_str() ends at a
// zero byte, and ReadItemFile refuses names with control characters.
std::string WriteItemFile(const ItemDatabase& db) {
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "utf-8";
  pugi::xml_node root = document.append_child("ItemDatabase");
  root.append_attribute("xmlns:xsi") = kSchemaInstanceNamespace;
  root.append_attribute("xmlns:xsd") = kSchemaNamespace;
  pugi::xml_node items = root.append_child("ShopItems");
  for (const ItemEntry& entry : db.list) {
    pugi::xml_node node = items.append_child("ItemEntry");
    if (entry.itemName) {
      pugi::xml_node name = node.append_child("itemName");
      // An empty name stays <itemName />; setting empty text would write <itemName></itemName>.
      if (!entry.itemName->empty()) name.text().set(entry.itemName->c_str());
    }
    node.append_child("price").text().set(entry.price);
    node.append_child("hasBought").text().set(entry.hasBought ? "true" : "false");
  }
  std::ostringstream out;
  document.save(out, "  ", pugi::format_indent | pugi::format_write_bom, pugi::encoding_utf8);
  return out.str();
}

namespace {

// Parses item file bytes and finds the root; what is wrong otherwise.
std::optional<std::string> ParseDocument(std::string_view bytes, pugi::xml_document& document, pugi::xml_node& root) {
  if (bytes.empty()) return std::string("the file is empty");
  // Whitespace-only text is kept when it is an element's only content, so a name of blanks reads
  // back as written. DOCTYPE is skipped and no entity is ever expanded.
  const pugi::xml_parse_result parsed = document.load_buffer(
      bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_auto);
  if (!parsed) return std::string("not well-formed XML at ") + Position(bytes, parsed.offset) + ": " + parsed.description();

  root = pugi::xml_node();
  for (const pugi::xml_node& node : document.children()) {
    if (node.type() != pugi::node_element) continue;
    // The parser accepts several top-level elements, so the single root has to be enforced here.
    if (root) return std::string("more than one root element");
    root = node;
  }
  if (!root) return std::string("no root element");
  if (std::string_view(root.name()) != "ItemDatabase")
    return "the root element is <" + std::string(root.name()) + ">, expected <ItemDatabase>";
  return std::nullopt;
}

}  // namespace

// Of three entries whose second has the price "abc", the first and third are returned. Unlike
// ReadItemFile, it also gathers entries from repeated ShopItems elements.
ItemDatabase ReadableItemEntries(std::string_view bytes) {
  ItemDatabase db;
  pugi::xml_document document;
  pugi::xml_node root;
  if (ParseDocument(bytes, document, root)) return db;
  for (const pugi::xml_node& items : root.children("ShopItems"))
    for (const pugi::xml_node& node : items.children("ItemEntry")) {
      ItemEntry entry;
      if (!ReadEntry(node, entry)) db.list.push_back(std::move(entry));
    }
  return db;
}

int CarryBoughtFlags(const ItemDatabase& from, ItemDatabase& into) {
  std::map<std::string, int> inFrom, inInto;  // how many entries carry each name
  for (const ItemEntry& e : from.list)
    if (e.itemName) ++inFrom[*e.itemName];
  for (const ItemEntry& e : into.list)
    if (e.itemName) ++inInto[*e.itemName];
  int carried = 0;
  for (const ItemEntry& bought : from.list) {
    // Looking up a name that `into` lacks yields a count of 0, so it fails the test like a
    // duplicate does. If "Hat" is bought once in `from` but appears twice in `into`, neither is
    // marked.
    if (!bought.hasBought || !bought.itemName || inFrom[*bought.itemName] != 1 || inInto[*bought.itemName] != 1) continue;
    for (ItemEntry& e : into.list)
      if (e.itemName == bought.itemName && !e.hasBought) {
        // Flags are only ever set, and one that was already set is not counted.
        e.hasBought = true;
        ++carried;
      }
  }
  return carried;
}

std::optional<std::string> ReadItemFile(std::string_view bytes, ItemDatabase& out) {
  pugi::xml_document document;
  pugi::xml_node root;
  if (auto problem = ParseDocument(bytes, document, root)) return problem;

  // Entries gather in a local list that replaces `out` only after the last check, so a failure
  // midway leaves the caller's data as it was. A root without ShopItems gives an empty list.
  ItemDatabase db;
  bool seenItems = false;
  for (const pugi::xml_node& items : root.children("ShopItems")) {
    if (seenItems) return std::string("ShopItems: given more than once");
    seenItems = true;
    int position = 0;
    for (const pugi::xml_node& node : items.children("ItemEntry")) {
      // Counts from 1 over ItemEntry elements alone, giving messages such as
      // "ShopItems/ItemEntry[2]/price: 'abc' is not a whole number".
      ++position;
      ItemEntry entry;
      if (auto problem = ReadEntry(node, entry))
        return "ShopItems/ItemEntry[" + std::to_string(position) + "]/" + *problem;
      db.list.push_back(std::move(entry));
    }
  }
  out = std::move(db);
  return std::nullopt;
}

}  // namespace game
