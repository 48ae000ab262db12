// The full set of the engine layer's modules, for the game's engines: pass InstallEngineModules as
// EngineConfig::installModules. Links every module library (crowdrun_platform).
#pragma once

namespace eng {

class Engine;

// Adds every engine module to a new engine, in stage order.
void InstallEngineModules(Engine& engine);

}  // namespace eng
