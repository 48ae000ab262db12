// The headless trace: stamps and writes one JSON line per observed happening.
#include "app/Trace.h"

#include <cmath>
#include <span>
#include <type_traits>
#include <variant>

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsModule.h"
#include "platform/services/ComplianceService.h"
#include "platform/services/DiagnosticJson.h"
#include "platform/services/Diagnostics.h"
#include "platform/services/Log.h"

namespace app {

namespace {
// "Scene/entity/path" of a collider's entity.
std::string ScenePath(const eng::Entity& e) { return (e.GetScene() ? e.GetScene()->Name() : std::string()) + e.Path(); }
std::string ScenePath(const eng::Collider& c) { return ScenePath(c.GetEntity()); }
}  // namespace

// The callbacks that Detach removes hold this object's address, so they must go before it does.
// Detach also reaches through the engine reference, so the engine has to outlive an attached
// trace. An earlier explicit Detach does no harm, since the cleared flags make the second call do
// nothing.
Trace::~Trace() { Detach(); }

void Trace::Write(const nlohmann::ordered_json& fields) {
  nlohmann::ordered_json line;
  line["t"] = std::round(engine_.Time() * 1e4) / 1e4;
  line["frame"] = engine_.FrameCount();
  // Copied after the stamps, so "t" and "frame" lead the line; a field with either name would
  // replace the stamp's value.
  for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  // Indent -1 keeps the object on one line, and newlines inside strings are escaped, so a
  // multi-line log text still gives one line.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::fprintf(out_, "%s\n", text.c_str());
  // Flushed per line, so a reader on a pipe sees each happening at once.
  std::fflush(out_);
}

void Trace::Attach(eng::RecordingComplianceService& service) {
  attached_ = true;
  diagnosticsListener_ =
      eng::Diagnostics::AddListener([this](std::span<const eng::DiagnosticField> fields) { Write(eng::DiagnosticJson(fields)); });
  logListener_ = eng::Log::AddListener([this](eng::LogLevel level, std::string_view text) {
    Write({{"log", level == eng::LogLevel::Error ? "error" : "info"}, {"text", std::string(text)}});
  });
  engine_.SetSceneObserver([this](const eng::Scene& scene, bool loaded) {
    Write({{"scene", scene.Name()}, {"op", loaded ? "loaded" : "unloaded"}});
  });
  service.SetObserver([this](const eng::ServiceRequest& r) {
    nlohmann::ordered_json f;
    f["service"] = r.name;
    // A request without a flag gets no "args" key at all.
    if (r.flag) f["args"] = {{"value", *r.flag}};
    Write(f);
  });
}

void Trace::AttachContacts() {
  contacts_ = true;
  engine_.GetModule<eng::PhysicsModule>().SetContactObserver([this](const eng::ContactNote& note) {
    // Stay notes are dropped, leaving one line when a contact begins and one when it ends.
    if (note.phase == eng::ContactNote::Phase::Stay) return;
    Write({{"contact", note.phase == eng::ContactNote::Phase::Enter ? "enter" : "exit"},
           {"kind", note.trigger ? "trigger" : "collision"},
           {"a", ScenePath(note.a)},
           {"b", ScenePath(note.b)}});
  });
}

void Trace::Detach() {
  // Contacts have their own flag and are handled before the early return, because AttachContacts
  // can be used without Attach.
  if (contacts_) engine_.GetModule<eng::PhysicsModule>().SetContactObserver(nullptr);
  contacts_ = false;
  if (!attached_) return;
  attached_ = false;
  eng::Diagnostics::RemoveListener(diagnosticsListener_);
  eng::Log::RemoveListener(logListener_);
  engine_.SetSceneObserver(nullptr);
}

}  // namespace app
