// Picture files: the declared size is checked before decoding, only regular files inside the
// image folder are read (a FIFO returns at once), pixels survive a PNG round trip, and a PNG file
// is written whole or not at all, never through a link or over a device.
#include "platform/render/PictureFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first bytes of a PNG file up to its header's width and height.
std::string PngHeader(uint32_t width, uint32_t height) {
  std::string out = "\x89PNG\r\n\x1a\n";
  auto be32 = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
  };
  be32(13);
  out += "IHDR";
  be32(width);
  be32(height);
  out += std::string("\x08\x06\x00\x00\x00", 5);
  be32(0);  // the CRC is the decoder's business
  return out;
}

eng::Pixels Gradient(int w, int h) {
  eng::Pixels p{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.argb.push_back(0x80000000u | (static_cast<uint32_t>(x * 4) << 16) | (static_cast<uint32_t>(y * 4) << 8) | 0x3fu);
  return p;
}

// Pixels that do not compress, so their PNG file is large.
eng::Pixels Noise(int w, int h) {
  eng::Pixels p{w, h, {}};
  uint32_t state = 12345;
  for (int i = 0; i < w * h; ++i) p.argb.push_back(0xff000000u | ((state = state * 1664525u + 1013904223u) >> 8));
  return p;
}

TEST(PictureFileTest, TheDeclaredSizeIsCheckedBeforeAnyDecoding) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* problem;  // empty: accepted
  };
  const Case cases[] = {
      {"Empty", "", "is not a PNG file"},
      {"NotAPng", "GIF89a" + std::string(40, '\0'), "is not a PNG file"},
      {"NoHeaderChunkFirst", "\x89PNG\r\n\x1a\n" + std::string(20, '\0'), "no IHDR header chunk first"},
      {"ZeroWide", PngHeader(0, 10), "declares a picture of 0x10 pixels"},
      {"PastTheSideLimit", PngHeader(4097, 1), "declares a picture of 4097x1 pixels"},
      {"Enormous", PngHeader(100000, 100000), "each side must be from 1 to 4096"},
      {"LargestAllowed", PngHeader(4096, 4096), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto size = eng::PngDeclaredSize(c.bytes, error);
    if (*c.problem) {
      EXPECT_FALSE(size);
      EXPECT_THAT(error, HasSubstr(c.problem));
      EXPECT_FALSE(eng::DecodePng(c.bytes, error));
    } else {
      ASSERT_TRUE(size) << error;
      EXPECT_EQ(*size, std::make_pair(4096, 4096));
    }
  }
}

TEST(PictureFileTest, PixelsSurviveARoundTripAndAShippedPictureDecodes) {
  const eng::Pixels before = Gradient(20, 7);
  std::string bytes, error;
  ASSERT_TRUE(eng::EncodePng(before, bytes, error)) << error;
  const auto after = eng::DecodePng(bytes, error);
  ASSERT_TRUE(after) << error;
  EXPECT_EQ(after->width, 20);
  EXPECT_EQ(after->height, 7);
  EXPECT_EQ(after->argb, before.argb);
  // Cut short, the same bytes are refused with a message, not a crash.
  EXPECT_FALSE(eng::DecodePng(std::string_view(bytes).substr(0, bytes.size() / 2), error));
  EXPECT_THAT(error, HasSubstr("cannot read the picture"));
  // A data chunk that declares more bytes than the file holds is refused too, not read past the end.
  std::string overlong = bytes;
  const size_t data = overlong.find("IDAT");
  ASSERT_NE(data, std::string::npos);
  overlong.replace(data - 4, 4, "\x7f\xff\xff\x00");
  error.clear();
  EXPECT_FALSE(eng::DecodePng(overlong, error));
  EXPECT_THAT(error, HasSubstr("cannot read the picture"));

  const auto shipped = eng::ReadPngFile(testing_support::GameDataDir(), testing_support::GameDataDir() / "images/coin.png", error);
  ASSERT_TRUE(shipped) << error;
  EXPECT_GT(shipped->width, 0);
}

TEST(PictureFileTest, OnlyARegularFileInsideTheFolderIsRead) {
  testing_support::TempData data;
  const fs::path images = data.Dir() / "images";
  fs::create_directories(images / "folder.png");
  ASSERT_EQ(::mkfifo((images / "fifo.png").c_str(), 0600), 0);
  fs::create_symlink(fs::absolute(__FILE__), images / "outside.png");
  data.Write("images/large.png", PngHeader(8, 8));
  fs::resize_file(images / "large.png", eng::kMaxPictureFileBytes + 1);
  struct Case {
    const char* file;
    const char* problem;
  };
  for (const Case& c : {Case{"fifo.png", "is not a regular file"}, Case{"folder.png", "is a folder, not a file"},
                        Case{"outside.png", "leads outside the folder"},
                        Case{"large.png", "is larger than the limit of 16777216 bytes"},
                        Case{"missing.png", "No such file"}}) {
    SCOPED_TRACE(c.file);
    std::string error;
    EXPECT_FALSE(eng::ReadPngFile(images, images / c.file, error));
    EXPECT_THAT(error, HasSubstr(c.problem));
  }
}

TEST(PictureFileTest, APngFileIsWrittenWholeOrNotAtAllAndNeverThroughALink) {
  testing_support::TempData data;
  const eng::Pixels picture = Gradient(64, 64);
  const fs::path victim = data.Dir() / "victim";
  data.Write("victim", "keep me");
  fs::create_symlink(victim, data.Dir() / "link.png");
  std::string error;
  EXPECT_FALSE(eng::WritePngFile(data.Dir() / "link.png", picture, error));
  EXPECT_THAT(error, HasSubstr("is a symbolic link"));
  EXPECT_EQ(Read(victim), "keep me");
  EXPECT_FALSE(eng::WritePngFile("/dev/null", picture, error));
  EXPECT_THAT(error, HasSubstr("is not a regular file"));
  EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);

  // A disk that fills up half-way: an error, and neither a partial file nor a temporary.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = eng::WritePngFile(data.Dir() / "full.png", Noise(64, 64), error);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
  EXPECT_FALSE(written);
  EXPECT_THAT(error, HasSubstr("cannot write"));
  for (const auto& entry : fs::directory_iterator(data.Dir()))
    EXPECT_THAT(entry.path().filename().string(), ::testing::Not(HasSubstr("full.png")));

  ASSERT_TRUE(eng::WritePngFile(data.Dir() / "ok.png", picture, error)) << error;
  const auto back = eng::DecodePng(Read(data.Dir() / "ok.png"), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->argb, picture.argb);
}

}  // namespace
