# The shipped programs (Setup.exe, UnPentaro.exe): the win32 thread model, whose runtime needs no
# thread library inside the programs. Everything else builds with mingw-i686.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++-win32)
