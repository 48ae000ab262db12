// Test support for the data layer: small component, asset, record and enum types with one field of
// every kind the field codecs read, registered next to the game's types, and a fixture that loads
// scene files from its throwaway data folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/EngineModules.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/ui/Canvas.h"
#include "support/EngineFixture.h"

namespace data_test {

enum class ProbeMode { Walk = 0, Run = 1, Jump = 5 };

struct ProbeRange {
  float min = 0, max = 0;
};

// A plain record with a nested record, an enum and a list.
struct ProbeStage {
  int lives = 0;
  std::string title;
  ProbeMode mode = ProbeMode::Walk;
  ProbeRange range;
  std::vector<float> weights;
};

// A data asset; `next` lets one asset name another.
class ProbeAsset : public eng::Asset {
 public:
  int amount = 0;
  std::string note;
  std::shared_ptr<ProbeAsset> next;
  int loadedCalls = 0;
  void OnLoaded() override { ++loadedCalls; }
};

// An asset type unrelated to ProbeAsset.
class OtherAsset : public eng::Asset {
 public:
  int amount = 0;
};

// A base class and a class that inherits its fields and operations.
class ProbeBase : public eng::Component {
 public:
  int baseValue = 0;
  int pings = 0;
  void Ping() { ++pings; }
};
class DerivedProbe : public ProbeBase {
 public:
  int ownValue = 0;
};

// One field of every kind, and operations of every argument kind that record their calls.
class Probe : public eng::Component {
 public:
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string title;
  eng::Vec2 spot;
  eng::Vec3 offset;
  eng::Ref<eng::Entity> other;
  eng::Ref<Probe> peer;
  eng::Ref<eng::Label> label;
  eng::Ref<ProbeBase> base;
  std::shared_ptr<ProbeAsset> asset;
  std::shared_ptr<eng::Template> spawn;
  std::vector<int> counts;
  std::vector<eng::Ref<eng::Entity>> others;
  std::vector<ProbeMode> modes;
  std::vector<ProbeStage> stages;
  ProbeMode mode = ProbeMode::Walk;
  ProbeStage stage;
  eng::Color tint;

  std::vector<std::string> calls;  // "Hit", "Add 3", "Scale 0.5", "Flag true", "Say hi"
  static inline int createdCount = 0;  // OnCreated calls across every probe

  void Hit() { calls.push_back("Hit"); }
  void Add(int n) { calls.push_back("Add " + std::to_string(n)); }
  void Scale(float f) {
    std::ostringstream text;
    text << "Scale " << f;
    calls.push_back(text.str());
  }
  void Flag(bool b) { calls.push_back(std::string("Flag ") + (b ? "true" : "false")); }
  void Say(std::string s) { calls.push_back("Say " + s); }

 protected:
  void OnCreated() override { ++createdCount; }
};

inline void RegisterProbeTypes(eng::TypeRegistry& types) {
  types.AddEnumType<ProbeMode>("ProbeMode", {{"Walk", 0}, {"Run", 1}, {"Jump", 5}});
  types.AddRecordType<ProbeRange>("ProbeRange").Field("min", &ProbeRange::min).Field("max", &ProbeRange::max);
  types.AddRecordType<ProbeStage>("ProbeStage")
      .Field("lives", &ProbeStage::lives)
      .Field("title", &ProbeStage::title)
      .Field("mode", &ProbeStage::mode)
      .Field("range", &ProbeStage::range)
      .Field("weights", &ProbeStage::weights);
  types.AddAssetType<ProbeAsset>("ProbeAsset")
      .Field("amount", &ProbeAsset::amount)
      .Field("note", &ProbeAsset::note)
      .Field("next", &ProbeAsset::next);
  types.AddAssetType<OtherAsset>("OtherAsset").Field("amount", &OtherAsset::amount);
  types.AddComponentType<Probe>("Probe")
      .Field("flag", &Probe::flag)
      .Field("count", &Probe::count)
      .Field("speed", &Probe::speed)
      .Field("title", &Probe::title)
      .Field("spot", &Probe::spot)
      .Field("offset", &Probe::offset)
      .Field("other", &Probe::other)
      .Field("peer", &Probe::peer)
      .Field("label", &Probe::label)
      .Field("base", &Probe::base)
      .Field("asset", &Probe::asset)
      .Field("spawn", &Probe::spawn)
      .Field("counts", &Probe::counts)
      .Field("others", &Probe::others)
      .Field("modes", &Probe::modes)
      .Field("stages", &Probe::stages)
      .Field("mode", &Probe::mode)
      .Field("stage", &Probe::stage)
      .Field("tint", &Probe::tint)
      .Operation("Hit", &Probe::Hit)
      .Operation("Add", &Probe::Add)
      .Operation("Scale", &Probe::Scale)
      .Operation("Flag", &Probe::Flag)
      .Operation("Say", &Probe::Say);
  types.AddComponentType<ProbeBase>("ProbeBase").Field("baseValue", &ProbeBase::baseValue).Operation("Ping", &ProbeBase::Ping);
  types.AddComponentType<DerivedProbe>("DerivedProbe").Base<ProbeBase>().Field("ownValue", &DerivedProbe::ownValue);
}

// Fixture: an engine with the probe types over `data`.
class DataTest : public testing_support::EngineTest {
 protected:
  DataTest() { Probe::createdCount = 0; }

  eng::Engine& StartWithProbes() {
    if (!std::filesystem::exists(data.Dir() / "build_list.json")) data.Write("build_list.json", "{\"scenes\": []}");
    eng::EngineConfig config;
    config.dataDir = data.Dir();
    config.installModules = eng::InstallEngineModules;
    config.registerTypes = [](eng::TypeRegistry& types) {
      testing_support::RegisterSuiteTypes(types);
      RegisterProbeTypes(types);
    };
    engine = std::make_unique<eng::Engine>(config);
    return *engine;
  }

  // Loads a scene of the build list additively and runs the frame that builds it.
  eng::AsyncOp Load(const std::string& name) {
    eng::AsyncOp op = engine->LoadSceneAdditive(name);
    Frames(1);
    return op;
  }

  Probe* ProbeAt(const std::string& path) const {
    eng::Entity* e = Find(path);
    return e ? e->Get<Probe>() : nullptr;
  }

  // The label the engine uses for a file of the data folder in its messages.
  std::string Label(const std::string& relative) const { return (data.Dir() / relative).generic_string(); }
};

}  // namespace data_test
