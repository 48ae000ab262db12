// The game's seedable random number generator. Its sequence depends only on the seed, never on
// the platform or standard library, so a seed replays the same run everywhere.
#pragma once

#include <cstdint>

namespace eng {

// xoshiro256** seeded through splitmix64. Integer draws are unbiased (Lemire's multiply-and-reject
// method); float draws use 24 random bits, so every value is exactly representable. Not
// thread-safe: use one generator per thread.
class Random {
 public:
  explicit Random(uint64_t seed = 1);
  void Seed(uint64_t seed);

  int Range(int min, int max);        // integer in [min, max-1]; returns min when max <= min
  float Range(float min, float max);  // float in [min, max] (in [max, min] if max < min)
  float Value();                      // float in [0, 1], both ends included

 private:
  uint64_t Next();
  uint32_t Below(uint32_t bound);  // unbiased integer in [0, bound-1]; bound > 0

  uint64_t state_[4];
};

}  // namespace eng
