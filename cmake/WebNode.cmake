# A web build's program that runs under node rather than in a page (the navigation tests, the
# crowd benchmark): the host's files through NODERAWFS, compiled at start-up from the .wasm file
# beside it (node's fetch reads no files), exiting with main's status; and the navigation module
# beside it, which the web backend loads before main.
include_guard(GLOBAL)
function(horde_node_program target)
  target_link_options(${target} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
    -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  horde_nav_web_runtime(${target})
endfunction()
