// The headless trace: stamps and writes one JSON line per observed happening.
#include "app/Trace.h"

#include <cmath>

#include "game/core/Event.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/services/ComplianceService.h"
#include "platform/services/Log.h"
#include "platform/ui/Canvas.h"

namespace app {

Trace::~Trace() { Detach(); }

void Trace::Write(const nlohmann::ordered_json& fields) {
  nlohmann::ordered_json line;
  line["t"] = std::round(engine_.Time() * 1e4) / 1e4;
  line["frame"] = engine_.FrameCount();
  for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::fprintf(out_, "%s\n", text.c_str());
  std::fflush(out_);
}

void Trace::Attach(eng::RecordingComplianceService& service) {
  attached_ = true;
  game::SetEventTraceHook([this](std::string_view name, const nlohmann::ordered_json* args) {
    nlohmann::ordered_json f;
    f["event"] = std::string(name);
    if (args) f["args"] = *args;
    Write(f);
  });
  logListener_ = eng::Log::AddListener([this](eng::LogLevel level, std::string_view text) {
    Write({{"log", level == eng::LogLevel::Error ? "error" : "info"}, {"text", std::string(text)}});
  });
  engine_.SetSceneObserver([this](const eng::Scene& scene, bool loaded) {
    Write({{"scene", scene.Name()}, {"op", loaded ? "loaded" : "unloaded"}});
  });
  eng::SetControlPressObserver([this](const eng::Control& control) { Write({{"press", control.GetEntity().Path()}}); });
  engine_.GetModule<eng::AudioModule>().SetPlayObserver([this](const eng::AudioSource& source) {
    Write({{"audio", "play"}, {"clip", source.clip ? source.clip->Name() : ""}});
  });
  service.SetObserver([this](const eng::ServiceRequest& r) {
    nlohmann::ordered_json f;
    f["service"] = r.name;
    if (r.flag) f["args"] = {{"value", *r.flag}};
    Write(f);
  });
}

void Trace::Detach() {
  if (!attached_) return;
  attached_ = false;
  game::SetEventTraceHook(nullptr);
  eng::Log::RemoveListener(logListener_);
  engine_.SetSceneObserver(nullptr);
  eng::SetControlPressObserver(nullptr);
  engine_.GetModule<eng::AudioModule>().SetPlayObserver(nullptr);
}

}  // namespace app
