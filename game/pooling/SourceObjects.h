// SourceObjects: one entry of the pool, a designer-set record: the identifier asked for, the
// template of its copies, how many copies to make at start, whether it may grow, whether its
// copies carry a PoolObject, and every copy made for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Entity.h"
#include "platform/core/Object.h"
#include "platform/data/Asset.h"
#include "platform/math/Vec.h"

namespace game {

struct SourceObjects {
  std::string ID;  // compared exactly
  std::shared_ptr<eng::Template> SourceTemplate;
  int32_t MinNumberOfObject = 0;  // 0: the pool's DefaultCount
  bool AllowGrow = true;
  bool AutoDestroy = true;
  // Every copy made for this entry, in creation order; a copy destroyed elsewhere reads empty.
  std::vector<eng::Ref<eng::Entity>> clones;
  // The local scale each copy had when the pool made it (same order as clones).
  std::vector<eng::Vec3> madeScales;
};

}  // namespace game
