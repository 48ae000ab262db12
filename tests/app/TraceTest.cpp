// The headless trace: each audio play that started is one line with the clip's name, each switch
// of the live virtual camera one line with the camera's entity name, stamped with the simulated
// time and frame; detaching stops the lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/Trace.h"
#include "platform/audio/Audio.h"
#include "platform/camera/CameraRig.h"
#include "platform/core/Engine.h"
#include "platform/services/ComplianceService.h"
#include "support/EngineFixture.h"

namespace {

class TraceTest : public testing_support::EngineTest {
 protected:
  // Everything written to `file` so far.
  static std::string Read(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
    return text;
  }
};

TEST_F(TraceTest, EachAudioPlayIsALineWithItsClip) {
  data.Write("assets/Hit.json", R"({"type": "AudioClip", "file": "sounds/hit.wav", "length": 0.2})");
  Start();
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  eng::RecordingComplianceService service;
  {
    app::Trace trace(*engine, out);
    trace.Attach(service);
    eng::Entity* e = engine->CreateEntity("Speaker");
    auto* source = e->AddComponent<eng::AudioSource>();
    std::string error;
    source->clip = engine->Assets().Load<eng::AudioClip>("Hit", error);
    Frames(3);
    source->Play();  // played on enabling without a clip: nothing; now the clip plays
    trace.Detach();
    source->Play();
  }
  EXPECT_EQ(Read(out), "{\"t\":0.05,\"frame\":3,\"audio\":\"play\",\"clip\":\"Hit\"}\n");
  std::fclose(out);
}

TEST_F(TraceTest, EachSwitchOfTheLiveVirtualCameraIsALineWithItsName) {
  Start();
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  eng::RecordingComplianceService service;
  {
    app::Trace trace(*engine, out);
    trace.Attach(service);
    eng::Entity* first = engine->CreateEntity("cvcFirst");
    first->AddComponent<eng::VirtualCamera>();
    eng::Entity* second = engine->CreateEntity("cvcSecond");
    second->AddComponent<eng::VirtualCamera>();
    second->SetActiveSelf(false);
    Frames(2);
    first->SetActiveSelf(false);  // the finish-line hand-over: off with the first, on with the second
    second->SetActiveSelf(true);
    Frames(2);
    trace.Detach();
    first->SetActiveSelf(true);
    Frames(1);
  }
  EXPECT_EQ(Read(out),
            "{\"t\":0.0167,\"frame\":1,\"camera\":\"cvcFirst\"}\n"
            "{\"t\":0.05,\"frame\":3,\"camera\":\"cvcSecond\"}\n");
  std::fclose(out);
}

}  // namespace
