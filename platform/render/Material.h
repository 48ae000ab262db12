// Material: the look a mesh renderer draws with (a base colour) plus named matrix and colour
// properties that components can publish for it. A material asset (data/assets/NAME.json) is shared
// by every renderer that names it, so a property set on it is seen by all of them.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/data/Asset.h"
#include "platform/math/Color.h"
#include "platform/math/Mat4.h"

namespace eng {

class Material : public Asset {
 public:
  Color color{1, 1, 1, 1};

  void SetMatrix(std::string_view name, const Mat4& value) { matrices_[std::string(name)] = value; }
  void SetColor(std::string_view name, const Color& value) { colors_[std::string(name)] = value; }
  // nullptr when the property has never been set.
  const Mat4* GetMatrix(std::string_view name) const {
    auto it = matrices_.find(name);
    return it == matrices_.end() ? nullptr : &it->second;
  }
  const Color* GetColor(std::string_view name) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Mat4, std::less<>> matrices_;
  std::map<std::string, Color, std::less<>> colors_;
};

}  // namespace eng
