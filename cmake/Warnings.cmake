# Our own targets build warning-clean; library headers come in as system headers.
# -Wconversion: a narrowing (double to float, int to float, 64 to 32 bits) is written as a cast
# where it is meant. GCC's -Wconversion leaves signedness alone in C++, so clang's is told to
# as well. -Wshadow=local (GCC): a local that hides another local or a parameter.
function(horde_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wconversion -Werror
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>)
endfunction()
