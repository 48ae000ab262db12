// CrowdBadge: the crowd's size at a glance. A number over the crowd (its live soldiers) that
// punches up briefly whenever it changes, and "+n" / "-n" pops that rise from the crowd and fade
// when soldiers are won or lost (at gates and walls). It sits on an entity outside any canvas, so
// its labels are drawn in the 3D scene; the pops are child entities it makes once.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Entity.h"
#include "platform/math/Vec.h"
#include "platform/ui/Canvas.h"

namespace eng {
class TypeRegistry;
}

namespace game {

class CrowdBadge : public eng::Component {
 public:
  float height = 2.4f;         // world units above the crowd's centre
  // The number rises to keep this far above the hit points of a standing wall just ahead of the
  // crowd (within wallReach in z, wallWidth in x), so the two never overprint during a fight.
  float wallClearance = 1.5f;
  float wallReach = 6.0f;
  float wallWidth = 3.0f;
  float liftRate = 8.0f;       // how fast it rises and settles (per second, exponential)
  float fontSize = 44;         // the number's size (world labels: 50 is one world unit)
  float punchScale = 1.4f;     // how much bigger the number is at the height of a punch
  float punchSeconds = 0.3f;
  float popFontSize = 40;
  float popRise = 2.0f;        // world units a pop rises over its life
  float popSeconds = 0.9f;
  float popMergeSeconds = 0.4f;  // a change this soon after the last pop of the same sign adds to it
  float popSide = 1.3f;          // world units right of the number where pops start
  int popCount = 6;            // pops that can show at once
  eng::Color color{1, 1, 1, 1};
  eng::Color gainColor{0.45f, 1, 0.45f, 1};
  eng::Color lossColor{1, 0.38f, 0.35f, 1};

  static void Register(eng::TypeRegistry& types);

  // The number last shown (0: no crowd), and the pops showing now (for tests).
  int ShownCount() const { return shown_; }
  int ActivePops() const;

 protected:
  void OnStarted() override;
  void OnDisabled() override;

 private:
  void OnFrame() override;
  void Pop(int change, eng::Vec3 at);

  struct PopState {
    eng::Ref<eng::Entity> entity;
    eng::Vec3 from;
    float age = -1;  // < 0: idle
    int change = 0;
  };
  std::vector<PopState> pops_;
  int shown_ = 0;
  float punchAge_ = -1;
  float lift_ = 0;  // world units above `height`, easing towards what the walls ahead ask
};

}  // namespace game
