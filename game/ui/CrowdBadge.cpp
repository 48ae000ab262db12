// The crowd's count badge and its "+n" / "-n" pops.
#include "game/ui/CrowdBadge.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "game/core/GameManager.h"
#include "game/crowd/PlayerSoldier.h"
#include "game/track/Wall.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"

namespace game {

namespace {

// The live crowd's centre and size; false when there is no crowd.
bool Crowd(eng::Engine& engine, eng::Vec3& centre, int& count) {
  // Returns within the first pass, so only the first live PlayerSoldier counts. When none of its
  // soldiers is live the result is still true with a count of 0, which is why OnFrame tests the
  // count as well.
  for (PlayerSoldier* crowd : engine.Live<PlayerSoldier>()) {
    eng::Vec3 sum;
    count = 0;
    for (const eng::Ref<Soldier>& s : crowd->soldiers) {
      if (!IsLiveSoldier(s)) continue;
      sum = sum + s.Get()->GetTransform().Position();
      ++count;
    }
    // The mean position, so soldiers at x 1, 2 and 6 give 3; the fallback avoids dividing by zero.
    centre = count > 0 ? sum / static_cast<float>(count) : crowd->GetTransform().Position();
    return true;
  }
  return false;
}

eng::Label* LabelOf(eng::Entity& e) {
  eng::Label* label = e.Get<eng::Label>();
  return label ? label : e.AddComponent<eng::Label>();
}

}  // namespace

void CrowdBadge::Register(eng::TypeRegistry& types) {
  types.AddComponentType<CrowdBadge>("CrowdBadge")
      .Field("height", &CrowdBadge::height)
      .Field("wallClearance", &CrowdBadge::wallClearance)
      .Field("wallReach", &CrowdBadge::wallReach)
      .Field("wallWidth", &CrowdBadge::wallWidth)
      .Field("liftRate", &CrowdBadge::liftRate)
      .Field("fontSize", &CrowdBadge::fontSize)
      .Field("punchScale", &CrowdBadge::punchScale)
      .Field("punchSeconds", &CrowdBadge::punchSeconds)
      .Field("popFontSize", &CrowdBadge::popFontSize)
      .Field("popRise", &CrowdBadge::popRise)
      .Field("popSeconds", &CrowdBadge::popSeconds)
      .Field("popMergeSeconds", &CrowdBadge::popMergeSeconds)
      .Field("popSide", &CrowdBadge::popSide)
      .Field("popCount", &CrowdBadge::popCount)
      .Field("color", &CrowdBadge::color)
      .Field("gainColor", &CrowdBadge::gainColor)
      .Field("lossColor", &CrowdBadge::lossColor);
}

void CrowdBadge::OnStarted() {
  eng::Engine& engine = GetEngine();
  eng::Entity& self = GetEntity();
  LabelOf(self)->text.clear();
  // At most 32 pops are made; with a popCount of 0 or less there are none, and Pop finds no slot
  // and does nothing.
  for (int i = 0; i < popCount && i < 32; ++i) {
    eng::Entity* e = engine.CreateEntity("Pop" + std::to_string(i), &self);
    if (!e) break;
    LabelOf(*e)->text.clear();
    pops_.push_back({e, {}, -1});
  }
}

void CrowdBadge::OnDisabled() {
  if (eng::Label* label = GetEntity().Get<eng::Label>()) label->text.clear();
  for (PopState& p : pops_) {
    p.age = -1;
    if (eng::Entity* e = p.entity.Get())
      if (eng::Label* label = e->Get<eng::Label>()) label->text.clear();
  }
  // With 0 here the first count after enabling again is shown without a punch or a pop.
  shown_ = 0;
}

int CrowdBadge::ActivePops() const {
  int n = 0;
  for (const PopState& p : pops_) n += p.age >= 0;
  return n;
}

void CrowdBadge::Pop(int change, eng::Vec3 at) {
  // Soldiers lost one by one at a wall make one growing pop, not a pile of "-1"s.
  PopState* latest = nullptr;
  for (PopState& p : pops_)
    if (p.entity.Get() && p.age >= 0 && (!latest || p.age < latest->age)) latest = &p;
  // Merging only changes of the same sign also means the sum cannot cancel to zero.
  if (latest && latest->age < popMergeSeconds && (latest->change > 0) == (change > 0)) {
    latest->change += change;
    // With a merge time of 0.4 s, an age of 0.3 goes back to 0.2 and an age of 0.1 stays. Each
    // merge so leaves at least 0.2 s for the next one, and a steady stream of losses keeps feeding
    // one pop.
    latest->age = std::min(latest->age, popMergeSeconds * 0.5f);
    LabelOf(*latest->entity.Get())->text = (latest->change > 0 ? "+" : "-") + std::to_string(std::abs(latest->change));
    return;
  }
  PopState* slot = nullptr;
  // Takes the first idle pop, or the oldest one when all are showing.
  for (PopState& p : pops_)
    if (p.entity.Get() && (!slot || p.age < 0 || (slot->age >= 0 && p.age > slot->age))) {
      slot = &p;
      if (p.age < 0) break;
    }
  if (!slot) return;
  slot->age = 0;
  slot->from = at + eng::Vec3{popSide, 0, 0};
  slot->change = change;
  eng::Label* label = LabelOf(*slot->entity.Get());
  label->text = (change > 0 ? "+" : "-") + std::to_string(std::abs(change));
  label->color = change > 0 ? gainColor : lossColor;
  label->fontSize = popFontSize;
}

// Pops are advanced at the end whether or not there is a crowd, so those already rising finish
// after the number is cleared.
void CrowdBadge::OnFrame() {
  eng::Engine& engine = GetEngine();
  const float dt = engine.DeltaTime();
  eng::Label* label = LabelOf(GetEntity());
  eng::Vec3 centre;
  int count = 0;
  // Once the stage is won or lost the card speaks; a number over a fallen crowd would not.
  const GameManager* game = GameManager::Instance();
  // Crowd stands first in the condition because it must run to fill `centre` and `count`, which
  // are used below.
  const bool crowd = Crowd(engine, centre, count) && !(game && game->IsStageCompleted());
  float lift = 0;
  for (const Wall* wall : engine.Live<Wall>()) {
    const eng::Label* hp = wall->HpText();
    if (!wall->Standing() || !hp || !hp->Enabled()) continue;
    const eng::Vec3 at = hp->GetTransform().Position();
    const float dz = at.z - centre.z;
    // With a reach of 6, a wall at z 20 counts while the crowd's centre is between z 14 and z 21,
    // one unit past it.
    if (dz < -1 || dz > wallReach || std::abs(at.x - centre.x) > wallWidth) continue;
    // Hit points at y 3 over a crowd at y 0 ask for 3 + 1.5 - 0 - 2.4 = 2.1, which puts the number
    // at 4.5. The largest demand wins, and starting from 0 means a wall never pulls the number
    // down.
    lift = std::max(lift, at.y + wallClearance - centre.y - height);
  }
  // A frame of 0.02 s at rate 8 closes 16% of the gap; the cap at 1 keeps a long frame from
  // overshooting.
  lift_ += (lift - lift_) * std::min(1.0f, dt * liftRate);
  const eng::Vec3 top = centre + eng::Vec3{0, height + lift_, 0};
  if (!crowd || count <= 0) {
    label->text.clear();
    shown_ = 0;
    punchAge_ = -1;
  } else {
    // A drop from 12 to 9 pops "-3"; a first count, with shown_ still 0, pops nothing.
    if (shown_ > 0 && count != shown_) {
      punchAge_ = 0;
      Pop(count - shown_, top);
    }
    shown_ = count;
    GetTransform().SetPosition(top);
    label->text = std::to_string(count);
    label->color = color;
    float scale = 1;
    // Half a sine wave: with the defaults the size goes from 44 up to 61.6 at 0.15 s and is back
    // at 44 by 0.3 s.
    if (punchAge_ >= 0) {
      punchAge_ += dt;
      if (punchAge_ >= punchSeconds) punchAge_ = -1;
      else scale += (punchScale - 1) * std::sin(std::numbers::pi_v<float> * punchAge_ / punchSeconds);
    }
    label->fontSize = fontSize * scale;
  }
  for (PopState& p : pops_) {
    eng::Entity* e = p.entity.Get();
    if (!e || p.age < 0) continue;
    p.age += dt;
    eng::Label* pop = LabelOf(*e);
    if (p.age >= popSeconds) {
      p.age = -1;
      pop->text.clear();
      continue;
    }
    const float t = p.age / popSeconds;
    e->GetTransform().SetPosition(p.from + eng::Vec3{0, popRise * t, 0});
    // Opaque for the first 60% of its life, then a straight fade: at t 0.8 the alpha is 0.5.
    pop->color.a = t < 0.6f ? 1 : 1 - (t - 0.6f) / 0.4f;
  }
}

}  // namespace game
