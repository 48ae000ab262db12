// Finding the labels' font: a font file in the data folder's fonts/ comes first (the first font by
// name, other files passed over); without one, the system font for Chinese text.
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

}  // namespace
