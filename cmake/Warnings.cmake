# Our own targets build warning-clean; library headers come in as system headers.
# -Wconversion: a narrowing (double to float, int to float, 64 to 32 bits) is written as a cast
# where it is meant. GCC's -Wconversion leaves signedness alone in C++, so clang's is told to
# as well. -Wshadow=local (GCC): a local that hides another local or a parameter. The web
# toolchain's C++ library has coroutines only as <experimental/coroutine>, which its compiler
# calls deprecated (engine/core/Coroutine.h takes <coroutine> wherever there is one).
function(horde_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wconversion -Werror
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>
    $<$<BOOL:${EMSCRIPTEN}>:-Wno-deprecated-experimental-coroutine>)
endfunction()
