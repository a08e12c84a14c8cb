# cmake -DOUT=FILE -DSOURCES="a|b|..." -P BakeKey.cmake: writes the key of the code that makes the
# baked families (a hash of its sources), so a file baked by other code is known stale. The file is
# rewritten only when the key changes, so an unrelated build compiles nothing again.
string(REPLACE "|" ";" sources "${SOURCES}")
set(all "")
foreach(source IN LISTS sources)
  file(SHA256 "${source}" hash)
  string(APPEND all "${hash}")
endforeach()
string(SHA256 key "${all}")
string(SUBSTRING "${key}" 0 16 key)
set(text "// Made by cmake/BakeKey.cmake.\n#include \"game/BakeKey.h\"\n\nnamespace game {\nstd::uint64_t BakeKey() { return 0x${key}ull; }\n}  // namespace game\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
