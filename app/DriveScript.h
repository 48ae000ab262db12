// The scripted actions of a headless run as the command line gives them: taps and holds on a
// rectangle, sideways drags from the screen centre, calls of registered operations by name and snapshots of the world, each at a
// simulated time. Parsing needs no engine; app/Driving.h runs a script.
//
// Paths name a loaded scene and an entity in it: "UI/Canvas/MainPanel/Start" is the entity
// "/Canvas/MainPanel/Start" of the scene "UI".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct DriveScript {
  struct Tap {  // down at `at`, up one frame later
    double at;
    std::string path, text;
  };
  struct Hold {  // down at `from`, up at `to`
    double from, to;
    std::string path, text;
  };
  struct Drag {  // down at the screen centre at `from`, moved `dx` pixels sideways evenly, up at `to`
    double from, to;
    float dx;
    std::string text;
  };
  struct Call {
    double at;
    std::string path, operation;
    std::optional<std::string> argument;
    std::string text;
  };
  struct Snapshot {
    double at;
    std::filesystem::path file;
    std::string text;
  };
  std::vector<Tap> taps;
  std::vector<Hold> holds;
  std::vector<Drag> drags;
  std::vector<Call> calls;
  std::vector<Snapshot> snapshots;

  // The latest time any action needs (a tap's up comes one frame after it).
  double LastTime() const;
};

// Each parser adds one action written as on the command line (without the option name) and
// returns an empty string, or what is wrong with the text.
std::string ParseTap(const std::string& text, DriveScript& script);       // T=PATH
std::string ParseHold(const std::string& text, DriveScript& script);      // T1-T2=PATH
std::string ParseDrag(const std::string& text, DriveScript& script);      // T1-T2=DX
std::string ParseCall(const std::string& text, DriveScript& script);      // T=PATH:Operation[=ARG]
std::string ParseSnapshot(const std::string& text, DriveScript& script);  // T=FILE

}  // namespace app
