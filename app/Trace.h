// The machine-readable trace of a headless run: one JSON object per line on standard output for
// every event raised, log line, scene loaded or unloaded, service request, audio play, switch of
// the live virtual camera, change of the crowd's soldier count, change of a wall's hit points, the
// boss's health once a second of its fight and (when asked for) physics contact, each stamped
// with the simulated time and the frame number.
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

namespace eng {
class Engine;
class RecordingComplianceService;
}

namespace app {

class Trace {
 public:
  Trace(eng::Engine& engine, std::FILE* out) : engine_(engine), out_(out) {}
  ~Trace();

  // Hooks the trace into the diagnostics channel (events, crowd count, walls, boss, control
  // presses), the log, the engine's scenes, the audio module, the camera rig and the compliance
  // service.
  void Attach(eng::RecordingComplianceService& service);
  // Also writes every physics contact enter and exit:
  // {"contact":"enter|exit","kind":"trigger|collision","a":PATH,"b":PATH} (PATH: scene/entity path).
  void AttachContacts();
  void Detach();
  // Writes one line: {"t":..., "frame":..., then the given fields}.
  void Write(const nlohmann::ordered_json& fields);

 private:
  eng::Engine& engine_;
  std::FILE* out_;
  int logListener_ = -1;
  int diagnosticsListener_ = 0;
  bool attached_ = false;
  bool contacts_ = false;
};

}  // namespace app
