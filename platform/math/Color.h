// Color: a linear RGBA colour with components from 0 to 1 (data files write it as [r, g, b(, a)] or
// "#rrggbb(aa)"; see FieldCodec<Color>).
#pragma once

namespace eng {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

}  // namespace eng
