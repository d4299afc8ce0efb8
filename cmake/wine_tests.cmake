# Windows test binaries under Wine, split into shards that ctest runs side by side. The cases of
# one binary share the registry, drive C: and the pointer, so every shard runs in a Wine prefix
# of its own, copied from a template made once (scripts/wine-prefix.sh --reuse), on an X display
# of its own. scripts/wine-run.sh, the emulator, does both and picks each shard's cases.
set(VANTRELL_WINE_DIR ${CMAKE_BINARY_DIR}/wine)

if(NOT VANTRELL_SHIPPED_ONLY)
  add_test(NAME wine_template
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh --reuse ${VANTRELL_WINE_DIR}/template)
  set_tests_properties(wine_template PROPERTIES FIXTURES_SETUP wine_template)
endif()

# vantrell_add_wine_test(TARGET SHARDS n [WORKING_DIRECTORY dir]): ctest entries TARGET/1 .. TARGET/n.
function(vantrell_add_wine_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SHARDS;WORKING_DIRECTORY" "")
  if(NOT arg_SHARDS)
    set(arg_SHARDS 1)
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  foreach(shard RANGE 1 ${arg_SHARDS})
    add_test(NAME ${target}/${shard} COMMAND ${target} WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
    set_tests_properties(${target}/${shard} PROPERTIES
      FIXTURES_REQUIRED wine_template
      ENVIRONMENT "VANTRELL_TEST_SHARD=${shard}/${arg_SHARDS};VANTRELL_WINE_TEMPLATE=${VANTRELL_WINE_DIR}/template;VANTRELL_WINEPREFIX=${VANTRELL_WINE_DIR}/${target}-${shard}")
  endforeach()
endfunction()
