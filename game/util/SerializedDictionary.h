// SerializedDictionary: a dictionary that can pass through a serializer that stores lists but not
// dictionaries. Before it is stored it mirrors its pairs into two parallel lists; after it is
// loaded it rebuilds itself from them.
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "game/util/Utilities.h"

namespace game {

template <class TKey, class TValue>
class SerializedDictionary : public std::map<TKey, TValue> {
 public:
  std::vector<TKey> keyData;      // the keys, in the order of the last mirroring
  std::vector<TValue> valueData;  // the values, parallel to keyData

  // Mirrors every pair, in the dictionary's order, into keyData and valueData.
  void OnBeforeSerialize() {
    keyData.clear();
    valueData.clear();
    for (const auto& [key, value] : *this) {
      keyData.push_back(key);
      valueData.push_back(value);
    }
  }

  // Rebuilds the dictionary from the lists: a key given twice keeps the later value, pairs past
  // the shorter list are ignored, and a null key (a pointer or optional that holds nothing) is
  // passed over.
  void OnAfterDeserialize() {
    this->clear();
    const size_t count = std::min(keyData.size(), valueData.size());
    for (size_t i = 0; i < count; ++i)
      if (!Utilities::IsNullKey(keyData[i])) (*this)[keyData[i]] = valueData[i];
  }
};

}  // namespace game
