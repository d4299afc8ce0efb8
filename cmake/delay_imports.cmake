# Programs started from a downloads folder load their system DLLs at the first call instead of
# when the process starts: by then the program has narrowed the library search to the system
# folder, which then also holds for everything those DLLs load in turn.
set(VANTRELL_DELAY_DLLS user32 gdi32 advapi32 shell32 ole32)
set(delay_dir ${CMAKE_BINARY_DIR}/delay-imports)
set(delay_libs)
foreach(dll IN LISTS VANTRELL_DELAY_DLLS)
  find_library(import_lib_${dll} NAMES lib${dll}.a REQUIRED)
  # Named like the import library, so that -l<dll> finds it first in delay_dir.
  set(lib ${delay_dir}/lib${dll}.a)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/make-delay-import.sh ${MINGW_PREFIX} ${import_lib_${dll}} ${dll}.dll ${lib}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make-delay-import.sh ${import_lib_${dll}}
    COMMENT "Delay-import library for ${dll}.dll" VERBATIM)
  list(APPEND delay_libs ${lib})
endforeach()
add_custom_target(delay_import_libs DEPENDS ${delay_libs})

function(vantrell_delay_load_system_dlls target)
  add_dependencies(${target} delay_import_libs)
  target_link_directories(${target} BEFORE PRIVATE ${delay_dir})
  target_link_options(${target} PRIVATE -Wl,-T,${CMAKE_CURRENT_FUNCTION_LIST_DIR}/delay_imports.ld)
  target_link_libraries(${target} PRIVATE delayimp)
endfunction()
