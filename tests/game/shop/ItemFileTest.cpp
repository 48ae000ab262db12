// The item file on its own: the exact bytes written for a table of databases, what reading
// accepts (defaults, skipped elements, other spellings of numbers and flags), and the errors of
// bad files and refused names.
#include "game/shop/ItemDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>

#include "support/EngineFixture.h"

namespace game {
namespace {

using ::testing::HasSubstr;

// Starts with the UTF-8 byte order mark, so a written file has to carry it too. The escape \xBF
// ends at '<' because that is not a hex digit; a digit or a letter from a to f placed right after
// it would be read as part of the escape.
constexpr const char* kHead =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<ItemDatabase xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n";

// An entry's lines, indented as inside ShopItems.
std::string EntryLines(const std::string& nameLine, const std::string& price, const std::string& flag) {
  // nameLine is either a whole line with its indent and newline, or empty, which is how an entry
  // without a name leaves the element out. Price and flag go in as raw text.
  return "    <ItemEntry>\n" + nameLine + "      <price>" + price + "</price>\n      <hasBought>" + flag +
         "</hasBought>\n    </ItemEntry>\n";
}
// Does no escaping itself: a name such as a & b must be passed as a &amp; b.
std::string Named(const std::string& escaped) { return "      <itemName>" + escaped + "</itemName>\n"; }
// Not usable for an empty table, because that is written as a self-closing ShopItems element
// rather than an open and a close tag.
std::string FileOf(const std::string& entries) {
  return std::string(kHead) + "  <ShopItems>\n" + entries + "  </ShopItems>\n</ItemDatabase>\n";
}

// One table and its exact file, checked in both directions: db must be written as bytes, and bytes
// must be read back as db.
struct FormatCase {
  std::string label;
  ItemDatabase db;
  std::string bytes;
};

// Lets a failing case print its label instead of a dump of the object's bytes. It has to stay in
// the namespace of FormatCase for the test library to find it.
std::ostream& operator<<(std::ostream& out, const FormatCase& c) { return out << c.label; }

class ItemFileFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ItemFileFormatTest, IsWrittenByteForByteInTheLayoutAndReadBackTheSame) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(WriteItemFile(c.db), c.bytes);
  ItemDatabase read;
  // Reading must replace what the list held, so an entry left here would make the comparison below
  // fail if the reader appended.
  read.list.push_back({"left over"});
  ASSERT_EQ(ReadItemFile(c.bytes, read), std::nullopt);
  EXPECT_EQ(read, c.db);
}

// The nested braces are the database, its list and one entry of name, price and bought flag. No
// name leaves the element out, an empty name gives a self-closing one, and a name of blanks is
// written in full. In text, <, > and & are escaped while quotes stay as they are. Labels become
// test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Databases, ItemFileFormatTest,
    ::testing::Values(
        FormatCase{"NoEntries", {}, std::string(kHead) + "  <ShopItems />\n</ItemDatabase>\n"},
        FormatCase{"OneEntry", {{{"Sword", 250, false}}}, FileOf(EntryLines(Named("Sword"), "250", "false"))},
        FormatCase{"AnEntryWithoutAName", {{{std::nullopt, 0, true}}}, FileOf(EntryLines("", "0", "true"))},
        FormatCase{"AnEmptyName", {{{"", 1, false}}}, FileOf(EntryLines("      <itemName />\n", "1", "false"))},
        FormatCase{"NegativeAndExtremePrices",
                   {{{"a", -5, false}, {"b", INT_MIN, true}, {"c", INT_MAX, false}}},
                   FileOf(EntryLines(Named("a"), "-5", "false") + EntryLines(Named("b"), "-2147483648", "true") +
                          EntryLines(Named("c"), "2147483647", "false"))},
        FormatCase{"NonAsciiNames",
                   {{{"Kılıç", 10, false}, {"剑 ⚔", 20, true}}},
                   FileOf(EntryLines(Named("Kılıç"), "10", "false") + EntryLines(Named("剑 ⚔"), "20", "true"))},
        FormatCase{"MarkupAndBlanksInANameAreKept",
                   {{{"  <a & b> \"'  ", 3, false}, {"   ", 4, false}}},
                   FileOf(EntryLines(Named("  &lt;a &amp; b&gt; \"'  "), "3", "false") +
                          EntryLines(Named("   "), "4", "false"))},
        FormatCase{"TwoEntriesOfOneName",
                   {{{"Axe", 1, false}, {"Axe", 2, false}}},
                   FileOf(EntryLines(Named("Axe"), "1", "false") + EntryLines(Named("Axe"), "2", "false"))}),
    [](const auto& info) { return info.param.label; });

TEST(ItemFileReadTest, MissingElementsKeepTheirDefaultsAndUnknownOnesAreSkipped) {
  // The junk price sits inside an unknown element, so reading succeeds only if that element is
  // skipped whole, without looking at its children.
  const std::string text =
      "<?xml version=\"1.0\"?>\n<!-- edited by hand -->\n<ItemDatabase extra=\"1\">\n"
      "  <Note>ignored</Note>\n"
      "  <ShopItems>\n"
      "    <Other><price>junk</price></Other>\n"
      "    <ItemEntry><colour>red</colour><price>7</price></ItemEntry>\n"
      "    <ItemEntry><hasBought>true</hasBought><itemName>Late</itemName></ItemEntry>\n"
      "    <ItemEntry/>\n"
      "  </ShopItems>\n"
      "</ItemDatabase>";
  ItemDatabase db;
  ASSERT_EQ(ReadItemFile(text, db), std::nullopt);
  // A missing name stays nullopt, a missing price is 0 and a missing flag is false. The second
  // entry also shows that the order of the fields is free.
  EXPECT_EQ(db.list, (std::vector<ItemEntry>{{std::nullopt, 7, false}, {"Late", 0, true}, {std::nullopt, 0, false}}));

  // db still holds the three entries from above, so the empty list shows that a file without
  // ShopItems clears the table.
  ASSERT_EQ(ReadItemFile("<ItemDatabase/>", db), std::nullopt);
  EXPECT_TRUE(db.list.empty());
}

TEST(ItemFileReadTest, NumbersAndFlagsMayBeSpelledAsXmlSchemaAllows) {
  // Blanks around a value are dropped and a leading plus is taken, so " +12 " gives 12. The
  // comment inside the last price splits its text into 0 and 7, which are joined to 07 and read as
  // 7. CDATA hands its markup over as plain characters.
  const std::string text =
      "<ItemDatabase><ShopItems>"
      "<ItemEntry><price> +12 </price><hasBought>\n1\n</hasBought></ItemEntry>"
      "<ItemEntry><price>-0</price><hasBought>0</hasBought></ItemEntry>"
      "<ItemEntry><itemName><![CDATA[<raw>]]></itemName><price>0<!-- c -->7</price></ItemEntry>"
      "</ShopItems></ItemDatabase>";
  ItemDatabase db;
  ASSERT_EQ(ReadItemFile(text, db), std::nullopt);
  EXPECT_EQ(db.list, (std::vector<ItemEntry>{{std::nullopt, 12, true}, {std::nullopt, 0, false}, {"<raw>", 7, false}}));
}

// reason needs to be just a part of the message, so a case can check the place, the cause or both.
struct BadCase {
  std::string label;
  std::string bytes;
  std::string reason;
};

std::ostream& operator<<(std::ostream& out, const BadCase& c) { return out << c.label; }

std::string OneEntry(const std::string& inner) {
  return "<ItemDatabase>\n<ShopItems>\n<ItemEntry>" + inner + "</ItemEntry>\n</ShopItems>\n</ItemDatabase>\n";
}

class ItemFileRejectTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(ItemFileRejectTest, IsALoadErrorSayingWhatIsWrongAndWhere) {
  const BadCase& c = GetParam();
  ItemDatabase db;
  // A failed read must leave the caller's table as it was; this entry would be lost if the reader
  // cleared the list before it knew the file was good.
  db.list.push_back({"kept"});
  const std::optional<std::string> problem = ReadItemFile(c.bytes, db);
  ASSERT_TRUE(problem.has_value());
  EXPECT_THAT(*problem, HasSubstr(c.reason));
  EXPECT_EQ(db.list, std::vector<ItemEntry>{{"kept"}});
}

const std::string kGood = FileOf(EntryLines(Named("Sword"), "250", "false"));

// Entries are counted from 1 in the error path, while byte offsets in a name start at 0.
// 2147483648 is one above INT_MAX, and the long negative price does not fit 64 bits either, yet
// both must be reported as out of range rather than as junk. The name holding &#x7; gets past the
// XML parser and is stopped by the name check.
INSTANTIATE_TEST_SUITE_P(
    BadFiles, ItemFileRejectTest,
    ::testing::Values(
        BadCase{"Empty", "", "the file is empty"},
        BadCase{"Truncated", kGood.substr(0, kGood.size() / 2), "not well-formed XML at line 3, column 7"},
        BadCase{"NotXml", "{\"Coin\": 3}", "not well-formed XML at line 1, column 1"},
        BadCase{"OnlyAComment", "<!-- nothing -->", "not well-formed XML"},
        BadCase{"AnotherRoot", "<Items><ShopItems/></Items>", "the root element is <Items>, expected <ItemDatabase>"},
        BadCase{"TwoRoots", "<ItemDatabase/><ItemDatabase/>", "more than one root element"},
        BadCase{"JunkPrice", OneEntry("<price>12abc</price>"), "ShopItems/ItemEntry[1]/price: '12abc' is not a whole number"},
        BadCase{"EmptyPrice", OneEntry("<price />"), "price: '' is not a whole number"},
        BadCase{"FractionalPrice", OneEntry("<price>1.5</price>"), "price: '1.5' is not a whole number"},
        BadCase{"TwoSigns", OneEntry("<price>+-1</price>"), "price: '+-1' is not a whole number"},
        BadCase{"PriceAboveTheIntRange", OneEntry("<price>2147483648</price>"), "'2147483648' is outside the int range"},
        BadCase{"PriceFarBelowTheIntRange", OneEntry("<price>-99999999999999999999</price>"), "is outside the int range"},
        BadCase{"JunkFlag", OneEntry("<hasBought>yes</hasBought>"), "hasBought: 'yes' is not true or false"},
        BadCase{"CapitalisedFlag", OneEntry("<hasBought>True</hasBought>"), "hasBought: 'True' is not true or false"},
        BadCase{"AFieldGivenTwice", OneEntry("<price>1</price><price>2</price>"), "price: given more than once"},
        BadCase{"AFieldHoldingElements", OneEntry("<itemName>a<b/></itemName>"), "itemName: holds the element <b>"},
        BadCase{"TwoItemLists", "<ItemDatabase><ShopItems/><ShopItems/></ItemDatabase>", "ShopItems: given more than once"},
        BadCase{"ANameOfInvalidUtf8", OneEntry("<itemName>a\xC3(</itemName>"), "itemName: is not valid UTF-8 at byte 1"},
        BadCase{"ANameWithAControlCharacter", OneEntry("<itemName>a&#x7;</itemName>"),
                "itemName: holds the control character U+0007 at byte 1"},
        BadCase{"TheSecondEntryIsNamedInTheError",
                "<ItemDatabase><ShopItems><ItemEntry/><ItemEntry><price>x</price></ItemEntry></ShopItems></ItemDatabase>",
                "ShopItems/ItemEntry[2]/price"}),
    [](const auto& info) { return info.param.label; });

// problem is nullopt for a name that is accepted; otherwise it is the whole message, compared for
// equality and not as a part.
struct NameCase {
  std::string label;
  std::string name;
  std::optional<std::string> problem;
};

std::ostream& operator<<(std::ostream& out, const NameCase& c) { return out << c.label; }

class ItemNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ItemNameTest, IsRefusedOnlyWhenTheFileCouldNotCarryIt) { EXPECT_EQ(ItemNameProblem(GetParam().name), GetParam().problem); }

// Offsets point at the first byte of the bad character, so C2 85, which is U+0085, is reported at
// byte 0. C0 AF is a two-byte spelling of '/', ED A0 80 would be U+D800, and F4 90 80 80 would be
// U+110000, one past the last code point. The Nul case gives its length because the string would
// otherwise end before the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Names, ItemNameTest,
    ::testing::Values(NameCase{"Plain", "Sword", std::nullopt}, NameCase{"Empty", "", std::nullopt},
                      NameCase{"FourByteCharacter", "\xF0\x9F\x97\xA1", std::nullopt},
                      NameCase{"Newline", "a\nb", "holds the control character U+000A at byte 1"},
                      NameCase{"Tab", "\t", "holds the control character U+0009 at byte 0"},
                      NameCase{"Delete", "x\x7F", "holds the control character U+007F at byte 1"},
                      NameCase{"C1Control", "\xC2\x85", "holds the control character U+0085 at byte 0"},
                      NameCase{"Nul", std::string("a\0", 2), "holds the control character U+0000 at byte 1"},
                      NameCase{"LoneContinuationByte", "ab\x80", "is not valid UTF-8 at byte 2"},
                      NameCase{"OverlongSlash", "\xC0\xAF", "is not valid UTF-8 at byte 0"},
                      NameCase{"Surrogate", "\xED\xA0\x80", "is not valid UTF-8 at byte 0"},
                      NameCase{"BeyondUnicode", "\xF4\x90\x80\x80", "is not valid UTF-8 at byte 0"},
                      NameCase{"CutShort", "\xE2\x9A", "is not valid UTF-8 at byte 0"}),
    [](const auto& info) { return info.param.label; });

TEST(ItemFileReadTest, TheShippedStartingListIsInTheLayoutItIsWrittenIn) {
  // Opened as binary so that no line ending is translated before the byte comparison. If the file
  // is missing, bytes stays empty and the read below fails.
  std::ifstream in(testing_support::GameDataDir() / "Base/Scripts/Systems/ShopSystem/StreamingFiles/XML/item_data.xml",
                   std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ItemDatabase db;
  ASSERT_EQ(ReadItemFile(bytes, db), std::nullopt);
  EXPECT_FALSE(db.list.empty());
  // Reading and writing again must give the same bytes, so an edit of the shipped list has to keep
  // the writer's indentation, line ends and byte order mark.
  EXPECT_EQ(WriteItemFile(db), bytes);
}

}  // namespace
}  // namespace game
