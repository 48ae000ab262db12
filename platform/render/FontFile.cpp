// Finding the fonts labels are drawn with: font files shipped in the data folder (the browser
// build's cut fonts), else the system fonts fontconfig picks for Chinese text, regular and bold.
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

#if CROWDRUN_HAVE_FONTCONFIG
// The face fontconfig matches to `name`, when it has the Chinese glyphs and, for `bold`, is bold.
FontFace SystemFace(const char* name, bool bold) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  FontFace face;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
  if (pattern) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* path = nullptr;
      FcCharSet* glyphs = nullptr;
      int index = 0, weight = 0;
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path &&
          FcPatternGetCharSet(match, FC_CHARSET, 0, &glyphs) == FcResultMatch && FcCharSetHasChar(glyphs, 0x4E2D) &&  // 中
          (!bold || (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch && weight >= FC_WEIGHT_BOLD))) {
        face.file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) face.index = index;
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return face;
}
#else
FontFace SystemFace(const char*, bool) { return {}; }
#endif

}  // namespace

std::filesystem::path FindFontFile(const std::filesystem::path& dataDir) {
  if (std::filesystem::path shipped = FirstFontIn(dataDir / "fonts"); !shipped.empty()) return shipped;
  // The game's sans face (fonts-wqy-zenhei); its collection's first face.
  return SystemFace("WenQuanYi Zen Hei:lang=zh-cn", false).file;
}

FontFace FindBoldFontFace(const std::filesystem::path& dataDir) {
  if (std::filesystem::path shipped = FirstFontIn(dataDir / "fonts" / "bold"); !shipped.empty()) return {shipped, 0};
  // Noto Sans CJK's bold (fonts-noto-cjk), its simplified Chinese face.
  return SystemFace("Noto Sans CJK SC:style=Bold:lang=zh-cn", true);
}

RenderAssets RenderAssets::ForData(const std::filesystem::path& dataDir) {
  RenderAssets assets;
  assets.imageDir = dataDir / "images";
  assets.fontFile = FindFontFile(dataDir);
  assets.boldFont = FindBoldFontFace(dataDir);
  return assets;
}

}  // namespace eng
