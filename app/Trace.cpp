// The headless trace: stamps and writes one JSON line per observed happening.
#include "app/Trace.h"

#include <cmath>
#include <span>
#include <type_traits>
#include <variant>

#include "game/core/Event.h"
#include "game/crowd/PlayerSoldier.h"
#include "platform/audio/Audio.h"
#include "platform/camera/CameraRig.h"
#include "platform/core/Engine.h"
#include "platform/physics/PhysicsModule.h"
#include "platform/services/ComplianceService.h"
#include "platform/services/Log.h"
#include "platform/ui/Canvas.h"

namespace app {

namespace {
// The traced arguments of an event as one JSON object.
nlohmann::ordered_json ArgsJson(std::span<const game::TraceArg> args) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const game::TraceArg& a : args)
    out[std::string(a.name)] = std::visit(
        [](const auto& v) -> nlohmann::ordered_json {
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, eng::Vec3>) return {v.x, v.y, v.z};
          else return v;
        },
        a.value);
  return out;
}
// "Scene/entity/path" of a collider's entity.
std::string ScenePath(const eng::Collider& c) {
  const eng::Entity& e = c.GetEntity();
  return (e.GetScene() ? e.GetScene()->Name() : std::string()) + e.Path();
}
}  // namespace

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
  game::SetEventTraceHook([this](std::string_view name, std::span<const game::TraceArg> args) {
    nlohmann::ordered_json f;
    f["event"] = std::string(name);
    if (!args.empty()) f["args"] = ArgsJson(args);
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
  engine_.GetModule<eng::CameraRigModule>().SetSwitchObserver(
      [this](const eng::VirtualCamera& camera) { Write({{"camera", camera.GetEntity().Name()}}); });
  game::PlayerSoldier::SetCountObserver([this](int count) { Write({{"crowd", count}}); });
  service.SetObserver([this](const eng::ServiceRequest& r) {
    nlohmann::ordered_json f;
    f["service"] = r.name;
    if (r.flag) f["args"] = {{"value", *r.flag}};
    Write(f);
  });
}

void Trace::AttachContacts() {
  contacts_ = true;
  engine_.GetModule<eng::PhysicsModule>().SetContactObserver([this](const eng::ContactNote& note) {
    if (note.phase == eng::ContactNote::Phase::Stay) return;
    Write({{"contact", note.phase == eng::ContactNote::Phase::Enter ? "enter" : "exit"},
           {"kind", note.trigger ? "trigger" : "collision"},
           {"a", ScenePath(note.a)},
           {"b", ScenePath(note.b)}});
  });
}

void Trace::Detach() {
  if (contacts_) engine_.GetModule<eng::PhysicsModule>().SetContactObserver(nullptr);
  contacts_ = false;
  if (!attached_) return;
  attached_ = false;
  game::PlayerSoldier::SetCountObserver(nullptr);
  game::SetEventTraceHook(nullptr);
  eng::Log::RemoveListener(logListener_);
  engine_.SetSceneObserver(nullptr);
  eng::SetControlPressObserver(nullptr);
  engine_.GetModule<eng::AudioModule>().SetPlayObserver(nullptr);
  engine_.GetModule<eng::CameraRigModule>().SetSwitchObserver(nullptr);
}

}  // namespace app
