// Finding the labels' fonts: a font file in the data folder's fonts/ (regular) or fonts/bold/ (the
// bold face) comes first (the first font by name, other files passed over); without one, the
// system font for Chinese text, and its bold face.
#include <gtest/gtest.h>

#include "platform/render/Renderer.h"
#include "support/EngineFixture.h"

namespace {

TEST(FontFileTest, TheDataFoldersFirstFontFileComesBeforeTheSystemFont) {
  testing_support::TempData data;
  const std::filesystem::path system = eng::FindFontFile(data.Dir());
  ASSERT_FALSE(system.empty()) << "the test machine has a system font with Chinese glyphs (fonts-wqy-zenhei)";
  EXPECT_TRUE(std::filesystem::is_regular_file(system));
  data.Write("fonts/notes.txt", "not a font");
  EXPECT_EQ(eng::FindFontFile(data.Dir()), system);
  data.Write("fonts/zz.ttf", "x");
  data.Write("fonts/Cut.OTF", "x");
  data.Write("fonts/b.ttc", "x");
  EXPECT_EQ(eng::FindFontFile(data.Dir()), data.Dir() / "fonts" / "Cut.OTF");
  EXPECT_EQ(eng::RenderAssets::ForData(data.Dir()).imageDir, data.Dir() / "images");
}

TEST(FontFileTest, TheBoldFaceIsTheDataFoldersBoldFontElseTheSystemsBoldChineseFace) {
  testing_support::TempData data;
  const eng::FontFace system = eng::FindBoldFontFace(data.Dir());
  ASSERT_FALSE(system.file.empty()) << "the test machine has a bold font with Chinese glyphs (fonts-noto-cjk)";
  EXPECT_TRUE(std::filesystem::is_regular_file(system.file));
  EXPECT_NE(system.file, eng::FindFontFile(data.Dir())) << "a face of its own, not the regular font";
  data.Write("fonts/regular.ttf", "x");  // a regular font in the data folder is not the bold face
  EXPECT_EQ(eng::FindBoldFontFace(data.Dir()).file, system.file);
  data.Write("fonts/bold/readme.txt", "not a font");
  data.Write("fonts/bold/z.otf", "x");
  data.Write("fonts/bold/Cut-Bold.TTF", "x");
  const eng::FontFace shipped = eng::FindBoldFontFace(data.Dir());
  EXPECT_EQ(shipped.file, data.Dir() / "fonts" / "bold" / "Cut-Bold.TTF");
  EXPECT_EQ(shipped.index, 0);
  EXPECT_EQ(eng::FindFontFile(data.Dir()), data.Dir() / "fonts" / "regular.ttf");
  EXPECT_EQ(eng::RenderAssets::ForData(data.Dir()).boldFont.file, shipped.file);
}

}  // namespace
