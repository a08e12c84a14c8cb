# Every library comes from Debian's packages (scripts/install-deps); nothing is fetched.
if(EMSCRIPTEN)
  include(cmake/WebDependencies.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(glm REQUIRED)
find_package(CLI11 REQUIRED)

pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

# Only the native navigation backend links Recast and Detour.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
foreach(lib Recast Detour DetourCrowd)
  find_library(${lib}_LIBRARY ${lib} REQUIRED)
endforeach()
add_library(horde_recast INTERFACE)
target_include_directories(horde_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(horde_recast INTERFACE ${DetourCrowd_LIBRARY} ${Detour_LIBRARY} ${Recast_LIBRARY})

if(HORDE_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(HORDE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
