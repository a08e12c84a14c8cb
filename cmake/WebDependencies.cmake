# The browser build's libraries, under the names the native build finds them by: SDL2, Bullet and
# Dear ImGui built here from Debian's source packages (scripts/web fetches them into
# HORDE_WEB_DEPS/src), the header-only ones from the installed -dev packages through a folder of
# their own (HORDE_WEB_DEPS/include), GoogleTest from libgtest-dev's source. Nothing is downloaded
# here, and emscripten's ports (-sUSE_*) are never used: they download at build time.
set(HORDE_WEB_DEPS "${PROJECT_SOURCE_DIR}/build-web/deps" CACHE PATH "Where scripts/web keeps the web build's library sources")
set(web_src "${HORDE_WEB_DEPS}/src")
set(web_include "${HORDE_WEB_DEPS}/include")
foreach(folder "${web_src}/libsdl2" "${web_src}/bullet" "${web_src}/imgui" "${web_include}/glm")
  if(NOT EXISTS "${folder}")
    message(FATAL_ERROR "web build: '${folder}' is missing; scripts/web fetches the library sources")
  endif()
endforeach()

foreach(var CMAKE_C_FLAGS CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS)
  if("${${var}}" MATCHES "-sUSE_|-s USE_")
    message(FATAL_ERROR "web build: ${var} asks for an emscripten port (${${var}}); ports download at build time")
  endif()
endforeach()

# Header-only libraries; fmt too, in its header-only form.
function(horde_web_headers name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE "${web_include}")
endfunction()
horde_web_headers(glm::glm)
horde_web_headers(nlohmann_json::nlohmann_json)
horde_web_headers(CLI11::CLI11)
horde_web_headers(fmt::fmt)
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)
# stb's PNG writer: Debian's libstb is a compiled library; here its one implementation file.
file(WRITE "${CMAKE_BINARY_DIR}/deps/stb_image_write.c"
  "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n")
add_library(horde_stb STATIC "${CMAKE_BINARY_DIR}/deps/stb_image_write.c")
target_include_directories(horde_stb SYSTEM PUBLIC "${web_include}/stb")
target_compile_options(horde_stb PRIVATE -w)

# Bullet, single precision as Debian's libbullet-dev, from its three unity sources.
add_library(horde_bullet STATIC
  "${web_src}/bullet/src/btLinearMathAll.cpp"
  "${web_src}/bullet/src/btBulletCollisionAll.cpp"
  "${web_src}/bullet/src/btBulletDynamicsAll.cpp")
target_include_directories(horde_bullet SYSTEM PUBLIC "${web_src}/bullet/src")
target_compile_options(horde_bullet PRIVATE -w)
add_library(PkgConfig::BULLET ALIAS horde_bullet)

# SDL2 with its own build files: the emscripten video, audio, input and joystick drivers.
set(SDL_SHARED OFF CACHE BOOL "" FORCE)
set(SDL_STATIC ON CACHE BOOL "" FORCE)
set(SDL_TEST OFF CACHE BOOL "" FORCE)
set(SDL2_DISABLE_INSTALL ON CACHE BOOL "" FORCE)
set(SDL2_DISABLE_SDL2MAIN ON CACHE BOOL "" FORCE)
add_subdirectory("${web_src}/libsdl2" "${CMAKE_BINARY_DIR}/deps/sdl2" EXCLUDE_FROM_ALL SYSTEM)
# SDL2::SDL2 is its own name for the static library here.

# Dear ImGui with the SDL and OpenGL 3 (ES 3.0 here) backends.
add_library(horde_imgui STATIC
  "${web_src}/imgui/imgui.cpp" "${web_src}/imgui/imgui_draw.cpp" "${web_src}/imgui/imgui_tables.cpp"
  "${web_src}/imgui/imgui_widgets.cpp" "${web_src}/imgui/backends/imgui_impl_sdl.cpp"
  "${web_src}/imgui/backends/imgui_impl_opengl3.cpp")
target_include_directories(horde_imgui SYSTEM PUBLIC "${web_src}/imgui")
target_compile_definitions(horde_imgui PUBLIC IMGUI_IMPL_OPENGL_ES3)
target_link_libraries(horde_imgui PRIVATE SDL2-static)
target_compile_options(horde_imgui PRIVATE -w)

if(HORDE_BUILD_TESTS)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/deps/googletest" EXCLUDE_FROM_ALL SYSTEM)
endif()
