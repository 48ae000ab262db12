# The browser build's libraries (built by web/deps.sh) export static targets under their own
# names; the project's CMake files use the usual ones, so these make the usual names mean them.
set(CMAKE_FIND_PACKAGE_TARGETS_GLOBAL ON)
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(PNG REQUIRED)
find_package(SDL2_mixer REQUIRED CONFIG)
foreach(name SDL2 SDL2_ttf SDL2_mixer)
  if(NOT TARGET ${name}::${name})
    add_library(${name}::${name} ALIAS ${name}::${name}-static)
  endif()
endforeach()
