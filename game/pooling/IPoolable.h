// IPoolable: what a component on a pooled template may implement to hear that its copy was handed
// out by identifier (Initilize) or given back to the pool (Dispose).
#pragma once

namespace game {

class IPoolable {
 public:
  virtual ~IPoolable() = default;
  virtual void Initilize() = 0;
  virtual void Dispose() = 0;
};

}  // namespace game
