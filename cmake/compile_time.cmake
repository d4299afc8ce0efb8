# What keeps the builds short (the test command builds five: native, asan, fuzz, win32 and the
# shipped programs inside win32).

# Precompiled headers: most of a source file's compile time here is spent parsing the standard
# library's and the Windows SDK's headers again (a third of a core file, three quarters of an
# engine file). Each library parses them once; its files still include what they use.
set(vantrell_std_headers <algorithm> <cstdint> <cstring> <functional> <memory> <optional> <string>
    <vector>)
set(vantrell_windows_headers <windows.h> <commctrl.h> <objbase.h> <shellapi.h> <shlobj.h>)
target_precompile_headers(vcore PRIVATE ${vantrell_std_headers})
foreach(library IN ITEMS vui vengine)
  if(TARGET ${library})
    target_precompile_headers(${library} PRIVATE ${vantrell_std_headers} ${vantrell_windows_headers})
  endif()
endforeach()
if(TARGET vpacklib)
  target_precompile_headers(vpacklib PRIVATE ${vantrell_std_headers} <filesystem> <map>)
endif()

# The test binaries' own sources, which drive the code under test (that keeps the
# configuration's flags): GoogleTest's header parsed once per binary, not once per file (2.5 s
# each); line tables instead of full debug information (a third of their compile time), which
# still give backtraces, sanitizer reports and breakpoints by line; and at most -O1 natively
# (-O2 doubles their compile time, and they run in seconds either way).
option(VANTRELL_TESTS_FULL_DEBUG_INFO "Full debug information in the test binaries' own sources" OFF)
foreach(tests IN ITEMS core_tests vpack_tests ui_tests engine_tests e2e_tests)
  if(TARGET ${tests})
    target_precompile_headers(${tests} PRIVATE <gtest/gtest.h> ${vantrell_std_headers})
    if(WIN32)
      target_precompile_headers(${tests} PRIVATE ${vantrell_windows_headers})
    endif()
    target_compile_options(${tests} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O1>)
    if(NOT VANTRELL_TESTS_FULL_DEBUG_INFO)
      target_compile_options(${tests} PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
    endif()
  endif()
endforeach()
