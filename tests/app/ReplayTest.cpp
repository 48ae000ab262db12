// Replay files: what is written reads back the same (frame times to the bit), and a damaged file
// is refused with one error naming the file and what is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Replay.h"
#include "support/EngineFixture.h"

namespace app_test {
namespace {

// Builds one small, consistent replay that both tests start from. The first writes it, reads it
// back and compares it with a fresh copy; the second damages the written text in one place per
// case and expects a refusal. The damage is done by text replacement, so the cases depend on the
// exact spacing and number format of ReplayText.
app::Replay Sample() {
  app::Replay r;
  // The largest unsigned 64-bit value, which a signed integer or a double on the way could not
  // hold exactly.
  r.seed = 18446744073709551615ull;
  r.dataHash = "0123456789abcdef";
  r.arguments = {"--seed", "5"};
  r.prefs = {{"Coin", 7}, {"LastLevel", 2}};
  r.calls = {"9=Boot/Managers/LevelManager:LoadNextLevel"};
  r.screen = {540, 960};
  r.frames = 3;
  r.frameTimes = {0.0166666675f, 0.0171234123f, 0.1f};
  r.events = {{1, eng::PointerInput::Kind::Down, {10.5f, 20}}, {2, eng::PointerInput::Kind::Move, {11, 21}},
              {3, eng::PointerInput::Kind::Up, {12, 22}}};
  // The second number is a running total: by frame 2 one operation has happened, by frame 3 two,
  // not three.
  r.sceneOps = {{1, 1}, {3, 2}};
  return r;
}

TEST(ReplayTest, AWrittenReplayReadsBackTheSame) {
  testing_support::TempData dir;
  dir.Write("r.json", app::ReplayText(Sample()));
  app::Replay back;
  std::string error;
  ASSERT_TRUE(app::ReadReplay(dir.Dir() / "r.json", back, error)) << error;
  const app::Replay r = Sample();
  EXPECT_EQ(back.seed, r.seed);
  EXPECT_EQ(back.dataHash, r.dataHash);
  EXPECT_EQ(back.prefs, r.prefs);
  EXPECT_EQ(back.calls, r.calls);
  EXPECT_EQ(back.frameTimes, r.frameTimes);  // exactly: the replayed frames step by the same times
  ASSERT_EQ(back.events.size(), 3u);
  EXPECT_EQ(back.events[1].kind, eng::PointerInput::Kind::Move);
  EXPECT_EQ(back.events[0].position, (eng::Vec2{10.5f, 20}));
  EXPECT_EQ(back.SceneOpsBy(0), 0u);
  EXPECT_EQ(back.SceneOpsBy(2), 1u);
  EXPECT_EQ(back.SceneOpsBy(3), 2u);
  // Frames count from 1 and the list from 0, so frame 2 uses entry 1.
  EXPECT_FLOAT_EQ(back.FrameTime(2), r.frameTimes[1]);
}

TEST(ReplayTest, ADamagedReplayIsRefusedNamingTheFileAndTheProblem) {
  const std::string good = app::ReplayText(Sample());
  auto replace = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    // If the text to replace is absent, find gives npos and replace throws, so a changed file
    // format cannot turn a case into a test of undamaged text.
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The two frame cases differ: a down moved to frame 3 comes before the move of frame 2, and an
  // up at frame 4 lies past the replay's 3 frames.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {good.substr(0, good.size() / 2), "syntax error"},
      {"[]", "expected an object with \"replay\": 1"},
      {replace("\"replay\":1", "\"replay\":9"), "expected an object with \"replay\": 1"},
      {replace("\"seed\":", "\"sead\":"), "no \"seed\""},
      {replace("\"down\"", "\"tap\""), "events: unknown kind 'tap'"},
      {replace("[1,\"down\"", "[3,\"down\""), "events: frames out of order or range"},
      {replace("[3,\"up\"", "[4,\"up\""), "events: frames out of order or range"},
      {replace("\"frames\":3", "\"frames\":4"), "frameTimes: one per frame expected"},
      {replace("\"LastLevel\":2", "\"LastLevel\":\"two\""), "prefs.LastLevel: expected an integer"},
      {replace("\"screen\":[540.0,960.0]", "\"screen\":[540.0]"), "a value of the wrong type"},
  };
  for (const auto& [text, fragment] : cases) {
    testing_support::TempData dir;
    dir.Write("r.json", text);
    app::Replay r;
    std::string error;
    EXPECT_FALSE(app::ReadReplay(dir.Dir() / "r.json", r, error)) << fragment;
    EXPECT_NE(error.find("r.json"), std::string::npos) << error;
    EXPECT_NE(error.find(fragment), std::string::npos) << "missing: " << fragment << "\nin: " << error;
  }
}

}  // namespace
}  // namespace app_test
