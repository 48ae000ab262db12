// LibraryOwned: a unique_ptr for an object that Recast or Detour allocated, freed by the library's
// own free function (`LibraryOwned<rcPolyMesh, rcFreePolyMesh>`). Only for the navigation module's
// .cpp files, which include the library headers.
#pragma once

#include <memory>

namespace eng::nav {

template <auto FreeFunction>
struct FreeWith {
  template <class T>
  void operator()(T* p) const {
    FreeFunction(p);
  }
};

template <class T, auto FreeFunction>
using LibraryOwned = std::unique_ptr<T, FreeWith<FreeFunction>>;

}  // namespace eng::nav
