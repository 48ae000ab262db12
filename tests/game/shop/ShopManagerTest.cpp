// The shop: where its file lives, the lookups and their log lines, buying, adding, removing and
// repricing, what reaches the file and when, and how bad files and failed saves are survived.
#include "game/shop/ShopManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <set>

#include "game/pooling/PoolingSystem.h"
#include "game/shop/ShopItem.h"
#include "game/shop/SoldierOutfit.h"
#include "platform/services/Preferences.h"
#include "support/EngineFixture.h"

using namespace testing_support;
using game::ItemDatabase;
using game::ItemEntry;
using game::ShopManager;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error, so a comparison with expected
// bytes is what reveals it.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns a set because a folder is listed in no fixed order. The folder must exist, or the
// iterator throws.
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Tests address these by position: Sword is 0, Axe is 1 and Helmet is 2, none of them bought.
const ItemDatabase kThree{{{"Sword", 100, false}, {"Axe", 250, false}, {"Helmet", 400, false}}};

// Gives each test two temporary folders, one standing for the game data and one for the saves,
// with the item file at the same relative path in both. A test seeds one or both, starts a shop,
// and then compares the table in memory with the bytes on disk.
class ShopManagerTest : public ::testing::Test {
 protected:
  ShopManagerTest() {
    eng::Log::SetConsoleEnabled(false);
    data.Write("build_list.json", R"({"scenes": [{"name": "Level1", "path": "scenes/Level1.json"}]})");
    // Level1 serves the test of a shop that leaves with its scene; StartShop makes its shop in
    // code instead.
    data.WriteScene("Level1", R"({"entities": [{"name": "Shop", "components": [{"type": "ShopManager"}]}]})");
  }
  ~ShopManagerTest() override { eng::Log::SetConsoleEnabled(true); }

  fs::path SavedFile() const { return save.Dir() / game::kItemFileRelativePath; }
  fs::path XmlFolder() const { return SavedFile().parent_path(); }
  void WriteSaved(const ItemDatabase& db) const { save.Write(game::kItemFileRelativePath, game::WriteItemFile(db)); }
  void WriteStartingList(const ItemDatabase& db) const { data.Write(game::kItemFileRelativePath, game::WriteItemFile(db)); }
  // Parses the file on disk, not the shop's memory, so it shows what has really been saved. If the
  // file is missing or bad, the test is marked as failed and an empty table comes back.
  ItemDatabase ReadSaved() const {
    ItemDatabase db;
    EXPECT_EQ(game::ReadItemFile(ReadBytes(SavedFile()), db), std::nullopt);
    return db;
  }

  // A fresh engine over the folders (the previous one quits and goes first) with a shop made in code.
  ShopManager& StartShop(bool withSaveFolder = true) {
    // The old engine must be gone before the new one is made, since its shop may still save as it
    // goes, and the new shop has to read the result. A plain assignment would build the new engine
    // first.
    engine.reset();
    engine = MakeEngine(data.Dir(), withSaveFolder ? save.Dir() : fs::path());
    // The engine owns the shop, so the reference is dead after the next StartShop or
    // engine.reset().
    return *engine->CreateEntity("Shop")->AddComponent<ShopManager>();
  }

  TempData data;
  TempData save;
  eng::LogCapture log;
  // Declared last so that it is destroyed first: a shop may still write and log while it goes, and
  // needs the folders and the log capture above to exist.
  std::unique_ptr<eng::Engine> engine;
};

TEST_F(ShopManagerTest, TheFirstRunReadsTheStartingListAndQuittingSavesItIntoTheSaveFolder) {
  WriteStartingList(kThree);
  ShopManager& shop = StartShop();
  EXPECT_EQ(shop.itemDB, kThree);
  EXPECT_EQ(shop.ItemFile(), save.Dir() / "Base/Scripts/Systems/ShopSystem/StreamingFiles/XML/item_data.xml");
  // Reading the starting list does not copy it; the save folder stays without a file until the
  // first save.
  EXPECT_FALSE(fs::exists(SavedFile()));
  engine->Quit();
  EXPECT_EQ(ReadBytes(SavedFile()), game::WriteItemFile(kThree));
  // The item file is alone in its folder, so the save left no temporary behind.
  EXPECT_EQ(NamesIn(XmlFolder()), std::set<std::string>{"item_data.xml"});
  EXPECT_THAT(log.Errors(), IsEmpty());

  // Once the save folder has a file, the starting list is no longer read.
  WriteStartingList({});
  // The starting list is empty by now, so the three entries can only come from the save folder.
  EXPECT_EQ(StartShop().itemDB, kThree);
}

TEST_F(ShopManagerTest, WithoutASaveFolderChangesStayInMemoryAndNoFileIsWritten) {
  WriteStartingList(kThree);
  const std::string shipped = ReadBytes(data.Dir() / game::kItemFileRelativePath);
  ShopManager& shop = StartShop(/*withSaveFolder=*/false);
  // An empty path is how the shop says that it has nowhere to save.
  EXPECT_EQ(shop.ItemFile(), fs::path());
  shop.BuyItem("Axe");
  EXPECT_TRUE(shop.itemDB.list[1].hasBought);
  engine->Quit();
  // Both ways out are tried, quitting and then destroying the engine, since a shop can save at
  // either point.
  engine.reset();
  EXPECT_EQ(ReadBytes(data.Dir() / game::kItemFileRelativePath), shipped);
  EXPECT_THAT(NamesIn(save.Dir()), IsEmpty());
  EXPECT_THAT(log.Errors(), IsEmpty());
}

TEST_F(ShopManagerTest, WithNoItemFileAnywhereTheShopStartsEmptyWithOneErrorLine) {
  ShopManager& shop = StartShop();
  EXPECT_TRUE(shop.itemDB.list.empty());
  // One line names both places that were searched, the save folder first.
  EXPECT_THAT(log.Errors(), ElementsAre(SavedFile().string() + ": no item file there, nor a starting list at " +
                                        (data.Dir() / game::kItemFileRelativePath).string()));
  // The missing file is no obstacle to saving: the first added item creates it together with its
  // folders.
  shop.AddItem(ItemEntry{"Sword", 5});
  EXPECT_EQ(ReadSaved().list, (std::vector<ItemEntry>{{"Sword", 5}}));
}

TEST_F(ShopManagerTest, LookupsTakeTheFirstEntryOfANameAndLogItsIndex) {
  WriteSaved({{{"Sword", 1}, {"Axe", 2}, {"Helmet", 3}, {"Axe", 4}, {std::nullopt, 5}}});
  ShopManager& shop = StartShop();
  // Drops what was logged during start-up, so that the exact list below holds the lines of the
  // lookups alone.
  log.Clear();
  EXPECT_EQ(shop.ReturnItemIndex("Helmet"), 2);
  EXPECT_EQ(shop.ReturnItemIndex("Axe"), 1);
  EXPECT_EQ(shop.ReturnItemIndex("axe"), std::nullopt);
  EXPECT_EQ(shop.ReturnItemIndex(""), std::nullopt);  // an entry without a name has no name, not an empty one
  // Four lookups give two lines: the misses, among them "axe" in the wrong case, log nothing.
  EXPECT_THAT(log.Infos(), ElementsAre("Aradığın item listenin => 2. indexinde", "Aradığın item listenin => 1. indexinde"));
  EXPECT_EQ(shop.FindItemsByName("Axe"), (std::vector<ItemEntry>{{"Axe", 2}, {"Axe", 4}}));
  EXPECT_THAT(shop.FindItemsByName("Shield"), IsEmpty());
}

// The file is compared while the engine is still running, so it is BuyItem itself that saved and
// not the shutdown.
TEST_F(ShopManagerTest, BuyingMarksOnlyTheFirstEntryOfTheNameAndSavesAtOnceWithThePriceUnchanged) {
  WriteSaved({{{"Axe", 250}, {"Sword", 100}, {"Axe", 300}}});
  ShopManager& shop = StartShop();
  log.Clear();
  shop.BuyItem("Axe");
  // The second Axe, at 300, stays unbought: a purchase goes through the same first-match lookup as
  // ReturnItemIndex, which is also why one index line is logged.
  const ItemDatabase expected{{{"Axe", 250, true}, {"Sword", 100}, {"Axe", 300}}};
  EXPECT_EQ(ReadBytes(SavedFile()), game::WriteItemFile(expected));
  EXPECT_EQ(shop.itemDB, expected);
  EXPECT_THAT(log.Infos(), ElementsAre("Aradığın item listenin => 0. indexinde"));
  EXPECT_EQ(NamesIn(XmlFolder()), std::set<std::string>{"item_data.xml"});

  // A later run sees it bought.
  EXPECT_EQ(StartShop().itemDB, expected);
}

TEST_F(ShopManagerTest, RemovingAnEntryShiftsTheOnesAfterItDownAndSaves) {
  WriteSaved(kThree);
  ShopManager& shop = StartShop();
  shop.RemoveItem("Sword");
  // Helmet moves from 2 to 1, so an index kept from before a removal may point at another item.
  EXPECT_EQ(shop.ReturnItemIndex("Helmet"), 1);
  EXPECT_EQ(ReadSaved().list, (std::vector<ItemEntry>{{"Axe", 250}, {"Helmet", 400}}));
}

TEST_F(ShopManagerTest, ANameNoEntryCarriesChangesNothingAndSavesNothing) {
  // Seeds the starting list and no saved file, so that a save by any of the three calls would show
  // up as a new file.
  WriteStartingList(kThree);
  ShopManager& shop = StartShop();
  log.Clear();
  shop.BuyItem("Shield");
  shop.RemoveItem("Shield");
  shop.AddCostToItem("Shield", 10);
  EXPECT_EQ(shop.itemDB, kThree);
  EXPECT_FALSE(fs::exists(SavedFile()));
  EXPECT_THAT(log.Lines(), IsEmpty());
}

TEST_F(ShopManagerTest, APriceChangeStaysInMemoryUntilTheNextSave) {
  WriteSaved(kThree);
  ShopManager& shop = StartShop();
  // Adds to the price instead of setting it: 100 + 50 gives 150 in memory while the file still
  // says 100. Then 150 - 200 gives -50, as a price may go below zero.
  shop.AddCostToItem("Sword", 50);
  EXPECT_EQ(shop.itemDB.list[0].price, 150);
  EXPECT_EQ(ReadSaved().list[0].price, 100);
  shop.AddCostToItem("Sword", -200);
  EXPECT_EQ(shop.itemDB.list[0].price, -50);
  // Needed to get the price into the file, since AddCostToItem does not save as BuyItem, AddItem
  // and RemoveItem do.
  shop.SaveItems();
  EXPECT_EQ(ReadSaved().list[0].price, -50);
}

TEST_F(ShopManagerTest, APriceChangeOutsideTheIntRangeIsRefusedAndLogged) {
  WriteSaved({{{"Top", INT_MAX}, {"Bottom", INT_MIN}}});
  ShopManager& shop = StartShop();
  shop.AddCostToItem("Top", 1);
  shop.AddCostToItem("Bottom", -1);
  // A large step is fine as long as the sum fits: -2147483648 + 2147483647 is -1. The two steps of
  // one before it would leave the range, so they change nothing and log one error each.
  shop.AddCostToItem("Bottom", INT_MAX);
  EXPECT_EQ(shop.itemDB.list, (std::vector<ItemEntry>{{"Top", INT_MAX}, {"Bottom", -1}}));
  EXPECT_THAT(log.Errors(),
              ElementsAre("ShopManager: price of 'Top' not changed: 2147483647 + 1 is outside the int range",
                          "ShopManager: price of 'Bottom' not changed: -2147483648 + -1 is outside the int range"));
}

TEST_F(ShopManagerTest, AddingAppendsAndSavesAndANameTheFileCouldNotCarryIsRefused) {
  WriteSaved(kThree);
  ShopManager& shop = StartShop();
  // Neither a name already in the list nor a missing name is a reason to refuse an entry; both are
  // appended at the end.
  shop.AddItem(ItemEntry{"Sword", 7, true});
  shop.AddItem(ItemEntry{std::nullopt, 9});
  // Taken after the two good additions, so that the refused ones are checked against an up-to-date
  // file.
  const std::string before = ReadBytes(SavedFile());
  shop.AddItem(ItemEntry{"Bad\nName", 1});
  // This form takes just a name, and it goes through the same name check as a whole entry.
  shop.AddItem(std::string("\xFF"));
  EXPECT_EQ(ReadBytes(SavedFile()), before);
  ItemDatabase expected = kThree;
  expected.list.push_back({"Sword", 7, true});
  expected.list.push_back({std::nullopt, 9});
  EXPECT_EQ(ReadSaved(), expected);
  EXPECT_EQ(shop.itemDB, expected);
  // The refused name is quoted with its bad bytes spelled out, such as \x0A for the newline, which
  // keeps the message on one line. Byte 3 is the offset just after "Bad".
  EXPECT_THAT(log.Errors(),
              ElementsAre("ShopManager: item name 'Bad\\x0AName' refused: it holds the control character U+000A at byte 3",
                          "ShopManager: item name '\\xFF' refused: it is not valid UTF-8 at byte 0"));
}

// reason is the exact text between the file's path and the note about moving it aside, so it
// includes the parser's own wording where the XML is broken.
struct CorruptCase {
  std::string label;
  std::string bytes;  // empty: a folder stands where the file should be
  std::string reason;
  std::set<std::string> bought;  // starting entries whose bought flag the bad file still gives
};

std::ostream& operator<<(std::ostream& out, const CorruptCase& c) { return out << c.label; }

// Adds the parameter through WithParamInterface because ShopManagerTest already derives from Test;
// TestWithParam would bring in a second Test base.
class ShopCorruptFileTest : public ShopManagerTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(ShopCorruptFileTest, IsReportedOnceMovedAsideAndTheShopStartsAgainFromTheStartingList) {
  const CorruptCase& c = GetParam();
  WriteStartingList(kThree);
  if (c.bytes.empty()) {
    // The inner folder makes the obstacle non-empty, and lets the end of the test check that it
    // was moved with its contents.
    fs::create_directories(SavedFile() / "inside");
  } else {
    save.Write(game::kItemFileRelativePath, c.bytes);
  }
  ShopManager& shop = StartShop();
  fs::path aside = SavedFile();
  // += lengthens the file name, giving item_data.xml.corrupt; / would have named something inside
  // it.
  aside += ".corrupt";
  ItemDatabase expected = kThree;
  // Names, prices and order come from the starting list, and the bad file contributes at most the
  // bought flags. Every entry of kThree has a name, so the dereference is valid.
  for (ItemEntry& e : expected.list) e.hasBought = c.bought.count(*e.itemName) > 0;
  EXPECT_EQ(shop.itemDB, expected);
  EXPECT_THAT(log.Errors(), ElementsAre(SavedFile().string() + ": " + c.reason + "; moved aside to " + aside.string() +
                                        "; the shop starts again from the starting list, keeping the bought flags it "
                                        "could read"));
  // The recovered list is saved at once, so the next start reads it without an error.
  EXPECT_EQ(ReadSaved(), expected);

  // After the recovery the shop must work as usual, so a purchase and an addition are made and
  // have to reach the file.
  shop.BuyItem("Sword");
  shop.AddItem(ItemEntry{"Shield", 20});
  engine->Quit();
  engine.reset();
  expected.list[0].hasBought = true;
  expected.list.push_back({"Shield", 20});
  EXPECT_EQ(ReadSaved(), expected);
  if (c.bytes.empty()) EXPECT_TRUE(fs::is_directory(aside / "inside"));
  else EXPECT_EQ(ReadBytes(aside), c.bytes);
  // Still the one error from start-up: the later saves went through without adding another.
  EXPECT_EQ(log.Errors().size(), 1u);
}

const std::string kGoodFile = game::WriteItemFile(kThree);
// Has no prices on purpose: Axe must come back at the 250 of the starting list, with just its flag
// taken from here.
const std::string kEntries = "<ItemEntry><itemName>Axe</itemName><hasBought>true</hasBought></ItemEntry>"
                             "<ItemEntry><itemName>Helmet</itemName><hasBought>true</hasBought></ItemEntry>"
                             "<ItemEntry><itemName>Helmet</itemName><hasBought>true</hasBought></ItemEntry>";

// The bad name is in the fourth entry, after the flags of the first three can be read. "not xml at
// all" has 14 characters, so column 15 is just past its end. The last case has empty bytes, which
// makes the test put a folder there.
INSTANTIATE_TEST_SUITE_P(
    BadFiles, ShopCorruptFileTest,
    ::testing::Values(
        CorruptCase{"Truncated", kGoodFile.substr(0, kGoodFile.size() - 30),
                    "not well-formed XML at line 19, column 1: Start-end tags mismatch", {}},
        CorruptCase{"JunkPrice", "<ItemDatabase><ShopItems><ItemEntry><price>ten</price></ItemEntry></ShopItems></ItemDatabase>",
                    "ShopItems/ItemEntry[1]/price: 'ten' is not a whole number", {}},
        // Axe's flag is kept; Helmet's two entries do not say for sure which one was bought.
        CorruptCase{"OneBadNameAmongBoughtEntries",
                    "<ItemDatabase><ShopItems>" + kEntries +
                        "<ItemEntry><itemName>&#1;</itemName></ItemEntry></ShopItems></ItemDatabase>",
                    "ShopItems/ItemEntry[4]/itemName: holds the control character U+0001 at byte 0", {"Axe"}},
        CorruptCase{"NotXml", "not xml at all", "not well-formed XML at line 1, column 15: No document element found", {}},
        CorruptCase{"AFolderInItsPlace", "", "is not a regular file", {}}),
    [](const auto& info) { return info.param.label; });

TEST_F(ShopManagerTest, ASecondBadFileIsMovedAsideUnderTheNextFreeName) {
  save.Write(game::kItemFileRelativePath, "first");
  StartShop();
  save.Write(game::kItemFileRelativePath, "second");
  // The first engine is destroyed in here, after "second" was written. The test therefore also
  // relies on a shop with nothing unsaved leaving the file alone as it goes.
  StartShop();
  fs::path first = SavedFile(), second = SavedFile();
  first += ".corrupt";
  // The number is added when .corrupt is taken, so the file set aside earlier is not overwritten.
  second += ".corrupt.1";
  EXPECT_EQ(ReadBytes(first), "first");
  EXPECT_EQ(ReadBytes(second), "second");
}

TEST_F(ShopManagerTest, AnItemFilePastTheLimitIsRefusedNeverSavedOverAndTheShopShowsTheStartingList) {
  WriteStartingList(kThree);
  ItemDatabase many;
  // Each entry takes 123 bytes, so 12000 of them come to 1476000, well above the limit of 1048576.
  many.list.assign(12000, ItemEntry{"Sword", 1, true});
  // Guards the test itself: if the limit were raised past this size, the rest would be testing an
  // ordinary file.
  ASSERT_GT(game::WriteItemFile(many).size(), game::kMaxItemFileBytes);
  WriteSaved(many);  // valid, just too large
  const std::string before = ReadBytes(SavedFile());
  ShopManager& shop = StartShop();
  // The large file marks Sword as bought, yet the shop shows it unbought: nothing is taken from a
  // file that was not read, not even the flags.
  EXPECT_EQ(shop.itemDB, kThree);
  EXPECT_THAT(log.Errors(), ElementsAre(SavedFile().string() + ": cannot be read (is larger than the limit of 1048576 "
                                                               "bytes), so the shop shows the starting list and will not save"));
  // A purchase, quitting and destruction are the moments at which a shop would normally save; none
  // of them may touch the file here.
  shop.BuyItem("Axe");
  engine->Quit();
  engine.reset();
  EXPECT_EQ(ReadBytes(SavedFile()), before);
}

TEST_F(ShopManagerTest, StaleTemporariesOfKilledSavesAreRemovedAtStartUp) {
  WriteSaved(kThree);
  const fs::path stale = XmlFolder() / "item_data.xml.tmp.Kx7Q2m";
  // Write takes a path inside the temporary folder, hence the conversion to a relative one.
  save.Write(fs::relative(stale, save.Dir()).string(), "<ItemDa");
  // Set back two hours because a file just written would look like a save still in progress. How
  // young a temporary may be and still be removed is not tested here.
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(2));
  StartShop();
  EXPECT_EQ(NamesIn(XmlFolder()), std::set<std::string>{"item_data.xml"});
}

TEST_F(ShopManagerTest, AFailedSaveLogsLeavesTheFileAsItWasAndKeepsTheChangeInMemory) {
  WriteSaved(kThree);
  ShopManager& shop = StartShop();
  // Something the rename cannot replace now stands where the file was.
  fs::remove(SavedFile());
  // The inner folder makes the obstacle non-empty, and its survival below shows that the failed
  // save did not clear it away.
  fs::create_directories(SavedFile() / "inside");
  shop.BuyItem("Helmet");
  EXPECT_TRUE(shop.itemDB.list[2].hasBought);
  EXPECT_TRUE(fs::is_directory(SavedFile() / "inside"));
  // The file system entry left is the obstacle itself, so a failed save also takes its temporary
  // away.
  EXPECT_EQ(NamesIn(XmlFolder()), std::set<std::string>{"item_data.xml"});
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_THAT(log.Errors()[0], HasSubstr(SavedFile().string() + ": could not save: "));
  EXPECT_THAT(log.Errors()[0], HasSubstr("is a folder; only a regular file is replaced"));

  // Once the way is clear, the change that was kept reaches the file.
  fs::remove_all(SavedFile());
  // No new purchase is needed: the flag set before the failed save is still in memory and is
  // written now.
  shop.SaveItems();
  EXPECT_TRUE(ReadSaved().list[2].hasBought);
}

TEST_F(ShopManagerTest, AShopThatGoesAwayWithItsSceneSavesWhatHadNotReachedTheFile) {
  WriteSaved(kThree);
  StartShop();
  engine->LoadSceneAdditive("Level1");
  // The scene's shop is looked up after one frame has run, and the unload below is likewise given
  // a frame before the file is checked.
  StepFrames(*engine, 1);
  // Two shops exist now, so this one is fetched through its scene rather than through Instance.
  // The pointer is dead once the scene is unloaded.
  ShopManager* inLevel = engine->LoadedSceneByName("Level1")->Find("/Shop")->Get<ShopManager>();
  // 250 + 5 stays in memory, as a price change does not save; the unload has to bring the 255 into
  // the file.
  inLevel->AddCostToItem("Axe", 5);
  EXPECT_EQ(ReadSaved().list[1].price, 250);
  engine->UnloadScene(0);
  StepFrames(*engine, 1);
  EXPECT_EQ(ReadSaved().list[1].price, 255);

  // One with nothing unsaved writes nothing as it goes.
  fs::remove(SavedFile());
  // With the file removed and no starting list, this shop loads an empty table. That must not
  // count as unsaved, or the file would appear again.
  engine->LoadSceneAdditive("Level1");
  StepFrames(*engine, 1);
  engine->UnloadScene(0);
  StepFrames(*engine, 1);
  EXPECT_FALSE(fs::exists(SavedFile()));
}

TEST_F(ShopManagerTest, AskingForTheShopWhenThereIsNoneMakesOneThatHasLoadedTheItems) {
  WriteSaved(kThree);
  // Makes the engine directly, as StartShop would already add a shop.
  engine = MakeEngine(data.Dir(), save.Dir());
  ShopManager* shop = ShopManager::Instance();
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->GetEntity().Name(), "ShopManager");
  // No frame has been stepped, so the items must be loaded by the time Instance returns.
  EXPECT_EQ(shop->itemDB, kThree);
  // A second call finds the shop made by the first one instead of making another.
  EXPECT_EQ(ShopManager::Instance(), shop);
}

TEST_F(ShopManagerTest, AShopItemTakesItsPriceWhenEnabledAndBuysWithTheStoredGemsThroughTheShop) {
  WriteSaved(kThree);
  ShopManager& shop = StartShop();
  // One gem short of the 250 that Axe costs, to test the edge.
  engine->Prefs().SetInt("Coin", 249);
  eng::Entity* row = engine->CreateEntity("Row");
  // The row is switched off while it is set up because the item looks up its price when enabled,
  // and needs its name by then.
  row->SetActiveSelf(false);
  auto* item = row->AddComponent<game::ShopItem>();
  item->itemName = "Axe";
  log.Clear();
  row->SetActiveSelf(true);
  EXPECT_EQ(item->Price(), 250);
  EXPECT_FALSE(item->Affordable());
  item->OnItemBought();
  EXPECT_FALSE(shop.itemDB.list[1].hasBought) << "249 gems do not pay 250";
  EXPECT_THAT(log.Infos(), Contains("宝石不足"));
  engine->Prefs().SetInt("Coin", 260);
  EXPECT_TRUE(item->Affordable());
  // 260 - 250 leaves 10. The purchase marks the entry in the shop, which saves it at once.
  item->OnItemBought();
  EXPECT_TRUE(shop.itemDB.list[1].hasBought);
  EXPECT_TRUE(ReadSaved().list[1].hasBought);
  EXPECT_EQ(engine->Prefs().GetInt("Coin", 0), 10);
  item->OnItemBought();
  EXPECT_EQ(engine->Prefs().GetInt("Coin", 0), 10) << "a bought item is not paid twice";
  EXPECT_FALSE(item->Affordable());

  item->itemName = "Shield";
  log.Clear();
  // Switching off and on runs the price lookup again with the new name. It fails, so one line is
  // logged and the old price of 250 stays.
  row->SetActiveSelf(false);
  row->SetActiveSelf(true);
  EXPECT_EQ(item->Price(), 250);
  EXPECT_THAT(log.Infos(), ElementsAre("Bu isme ait bir Item database de bulunamadı"));
}

TEST_F(ShopManagerTest, SoldiersWearTheBoughtHelmetAndTheSwordOverTheAxe) {
  // The first three flags say what is bought, the last three what the soldier should show. They
  // differ for the axe, which is hidden when the sword is bought too.
  struct Case {
    bool axe, sword, helmet;
    bool showsAxe, showsSword, showsHelmet;
  };
  for (const Case& c : {Case{false, false, false, false, false, false}, Case{true, false, false, true, false, false},
                        Case{true, true, true, false, true, true}, Case{false, false, true, false, false, true}}) {
    // Names the failing case by its three bought flags, for example 110 for axe and sword without
    // helmet.
    SCOPED_TRACE(std::to_string(c.axe) + std::to_string(c.sword) + std::to_string(c.helmet));
    WriteSaved(ItemDatabase{{{"Sword", 100, c.sword}, {"Axe", 250, c.axe}, {"Helmet", 400, c.helmet}}});
    StartShop();
    eng::Entity* soldier = engine->CreateEntity("Soldier");
    // Kept inactive until its parts are assigned, since the outfit dresses the soldier on
    // activation.
    soldier->SetActiveSelf(false);
    auto* outfit = soldier->AddComponent<game::SoldierOutfit>();
    eng::Entity* parts[3];
    int i = 0;
    // The names are listed in the order in which the parts are assigned below. Each part starts
    // hidden, so a visible one was switched on by the outfit.
    for (const char* name : {"Axe", "Sword", "Helmet"}) (parts[i++] = engine->CreateEntity(name, soldier))->SetActiveSelf(false);
    outfit->axe = parts[0];
    outfit->sword = parts[1];
    outfit->helmet = parts[2];
    soldier->SetActiveSelf(true);  // made: it dresses
    EXPECT_EQ(parts[0]->ActiveSelf(), c.showsAxe);
    EXPECT_EQ(parts[1]->ActiveSelf(), c.showsSword);
    EXPECT_EQ(parts[2]->ActiveSelf(), c.showsHelmet);
  }
  // Without a shop nothing shows, and none is made for the soldier.
  engine.reset();
  engine = MakeEngine(data.Dir(), save.Dir());
  eng::Entity* soldier = engine->CreateEntity("Soldier");
  soldier->AddComponent<game::SoldierOutfit>();
  // Asks the engine and not ShopManager::Instance, which would make the missing shop and spoil the
  // check.
  EXPECT_EQ(engine->FindFirstOfType<ShopManager>(), nullptr);
}

TEST_F(ShopManagerTest, TheOneArgumentOperationsCanBeCalledByName) {
  WriteSaved(kThree);
  ShopManager& shop = StartShop();
  EXPECT_TRUE(shop.CallOperation("BuyItem", std::string("Sword")));
  EXPECT_TRUE(shop.CallOperation("RemoveItem", std::string("Axe")));
  // Called with a name alone, AddItem gives the entry a price of 0 and leaves it unbought.
  EXPECT_TRUE(shop.CallOperation("AddItem", std::string("Shield")));
  EXPECT_EQ(ReadSaved().list, (std::vector<ItemEntry>{{"Sword", 100, true}, {"Helmet", 400}, {"Shield", 0}}));
  // Empties memory without saving, so the three entries that LoadItems brings back must come from
  // the file.
  shop.itemDB.list.clear();
  EXPECT_TRUE(shop.CallOperation("LoadItems"));
  EXPECT_EQ(shop.itemDB.list.size(), 3u);
}

TEST_F(ShopManagerTest, AnItemIsTakenFromThePoolByItsNameAndAMissingOneIsLogged) {
  data.Write("templates/SwordRow.json", R"({"entity": {"name": "SwordRow"}})");
  ShopManager& shop = StartShop();
  log.Clear();
  shop.CreateItemFromPool("Sword");  // no pool yet
  auto* pool = engine->CreateEntity("PoolingSystem")->AddComponent<game::PoolingSystem>();
  game::SourceObjects entry;
  entry.ID = "Sword";
  std::string error;
  entry.SourceTemplate = engine->Assets().Load<eng::Template>("SwordRow", error);
  ASSERT_TRUE(entry.SourceTemplate) << error;
  // One copy that may not grow and does not return by itself, so that a second request is sure to
  // find nothing free.
  entry.MinNumberOfObject = 1;
  entry.AllowGrow = false;
  entry.AutoDestroy = false;
  pool->SourceObjects.push_back(entry);
  // The pool has its copy, still inactive, once a frame has run; the checks below would be too
  // early without it.
  StepFrames(*engine, 1);
  ASSERT_EQ(pool->SourceObjects[0].clones.size(), 1u);
  EXPECT_FALSE(pool->SourceObjects[0].clones[0]->ActiveSelf());

  EXPECT_TRUE(shop.CallOperation("CreateItemFromPool", std::string("Sword")));
  EXPECT_TRUE(pool->SourceObjects[0].clones[0]->ActiveSelf());
  shop.CreateItemFromPool("Sword");   // the one copy is in use and may not grow
  shop.CreateItemFromPool("Shield");  // no such entry
  // The three lines stand for no pool, no free copy and no such entry, which all log the same
  // text. The one successful call adds none.
  EXPECT_THAT(log.Infos(), ElementsAre("Bu isimde bir Item Pool'da yok!", "Bu isimde bir Item Pool'da yok!",
                                       "Bu isimde bir Item Pool'da yok!"));
}

// Runs on the real game data with a temporary save folder, so that a save made by the test does
// not land among real ones.
TEST(ShopBootTest, TheBootSceneHoldsTheShopWithTheStartingList) {
  TempData save;
  eng::LogCapture log;
  auto engine = MakeEngine(GameDataDir(), save.Dir());
  engine->LoadSceneInPlace(1);
  StepFrames(*engine, 1);
  eng::Entity* entity = FindLoaded(*engine, "/ShopManager");
  ASSERT_NE(entity, nullptr);
  ShopManager* shop = entity->Get<ShopManager>();
  ASSERT_NE(shop, nullptr);
  // Instance must find the shop placed in the scene; a second one made in code would have a
  // different address.
  EXPECT_EQ(ShopManager::Instance(), shop);
  EXPECT_FALSE(shop->itemDB.list.empty());
  EXPECT_THAT(log.Errors(), IsEmpty());
}

}  // namespace
