# Our own targets build warning-clean; library headers come in as system headers.
function(horde_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
