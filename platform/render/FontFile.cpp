// Finding the font labels are drawn with: a font file shipped in the data folder (the browser
// build's cut font), else the system font fontconfig picks for Chinese text.
#include <algorithm>
#include <system_error>
#include <vector>

#include "platform/render/Renderer.h"

#if CROWDRUN_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace eng {

namespace {

// The first .ttf, .ttc or .otf file in `folder`, in name order.
std::filesystem::path FirstFontIn(const std::filesystem::path& folder) {
  std::error_code ec;
  std::vector<std::filesystem::path> found;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string extension = it->path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if ((extension == ".ttf" || extension == ".ttc" || extension == ".otf") && it->is_regular_file(ec)) found.push_back(it->path());
  }
  if (found.empty()) return {};
  return *std::min_element(found.begin(), found.end());
}

// The file of the system font fontconfig matches to Chinese text (the game's sans face first),
// when that font has the Chinese glyphs.
std::filesystem::path SystemFont() {
#if CROWDRUN_HAVE_FONTCONFIG
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  std::filesystem::path file;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("WenQuanYi Zen Hei:lang=zh-cn"));
  if (pattern) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* path = nullptr;
      FcCharSet* glyphs = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path &&
          FcPatternGetCharSet(match, FC_CHARSET, 0, &glyphs) == FcResultMatch && FcCharSetHasChar(glyphs, 0x4E2D))  // 中
        file = reinterpret_cast<const char*>(path);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return file;
#else
  return {};
#endif
}

}  // namespace

std::filesystem::path FindFontFile(const std::filesystem::path& dataDir) {
  if (std::filesystem::path shipped = FirstFontIn(dataDir / "fonts"); !shipped.empty()) return shipped;
  return SystemFont();
}

RenderAssets RenderAssets::ForData(const std::filesystem::path& dataDir) {
  RenderAssets assets;
  assets.imageDir = dataDir / "images";
  assets.fontFile = FindFontFile(dataDir);
  return assets;
}

}  // namespace eng
