// IListExtensions: an in-place random permutation of any indexable list (anything with size() and
// operator[]), drawn from a random generator, by default the engine's shared one.
#pragma once

#include <cstddef>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/services/Random.h"

namespace game::IListExtensions {

// For each position i but the last, swaps in the item at a position drawn uniformly from i to the
// end: n - 1 draws for n items; lists of zero or one item draw nothing.
template <class List>
void Shuffle(List& ts, eng::Random& random) {
  const int n = static_cast<int>(ts.size());
  for (int i = 0; i < n - 1; ++i) {
    const int r = random.Range(i, n);
    using std::swap;
    swap(ts[static_cast<size_t>(i)], ts[static_cast<size_t>(r)]);
  }
}

// The same with the engine's random generator; without a running engine the list is left as it is.
template <class List>
void Shuffle(List& ts) {
  if (eng::Engine* engine = eng::Engine::CurrentOrNull()) Shuffle(ts, engine->Rng());
}

}  // namespace game::IListExtensions
