// The generator behind eng::Random: splitmix64 to expand a seed into state, xoshiro256** for the
// stream, and bounded draws built only on integer and IEEE float arithmetic.
#include "platform/services/Random.h"

#include <algorithm>

namespace eng {
namespace {

uint64_t SplitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

constexpr uint64_t RotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

Random::Random(uint64_t seed) { Seed(seed); }

void Random::Seed(uint64_t seed) {
  // splitmix64 never yields four zero words in a row, so the state is never all zero.
  for (auto& word : state_) word = SplitMix64(seed);
}

uint64_t Random::Next() {
  const uint64_t result = RotateLeft(state_[1] * 5, 7) * 9;
  const uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = RotateLeft(state_[3], 45);
  return result;
}

uint32_t Random::Below(uint32_t bound) {
  // Map a 32-bit draw onto [0, bound) by multiplication; reject the few low products that would
  // make some results more likely than others.
  uint64_t product = (Next() >> 32) * bound;
  auto low = static_cast<uint32_t>(product);
  if (low < bound) {
    const uint32_t threshold = static_cast<uint32_t>(-bound) % bound;
    while (low < threshold) {
      product = (Next() >> 32) * bound;
      low = static_cast<uint32_t>(product);
    }
  }
  return static_cast<uint32_t>(product >> 32);
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  const auto span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);  // 1 .. 2^32-1
  return static_cast<int>(static_cast<int64_t>(min) + Below(span));
}

float Random::Range(float min, float max) {
  // Separate statements, so no compiler fuses the multiply and add into an FMA on some targets
  // and not others (which would change the rounding).
  const double span = static_cast<double>(max) - static_cast<double>(min);
  const double offset = span * static_cast<double>(Value());
  const double drawn = static_cast<double>(min) + offset;
  const auto result = static_cast<float>(drawn);
  return std::clamp(result, std::min(min, max), std::max(min, max));
}

float Random::Value() {
  constexpr float kLargest24Bit = 16777215.0f;  // 2^24 - 1: the top draw maps to exactly 1
  return static_cast<float>(Next() >> 40) / kLargest24Bit;
}

}  // namespace eng
