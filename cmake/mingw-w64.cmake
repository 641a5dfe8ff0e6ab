# Cross-build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64-posix).
# The programs link their runtime statically, so they run without any DLL of
# the compiler, and CTest runs them under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUELLMARK_MINGW_TARGET x86_64-w64-mingw32)
# The posix flavour: std::thread and std::mutex need it. C is for
# GoogleTest, whose project enables it.
set(CMAKE_C_COMPILER ${QUELLMARK_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUELLMARK_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUELLMARK_MINGW_TARGET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUELLMARK_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static also takes libstdc++, libgcc and winpthread in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(QUELLMARK_WINE wine)
find_program(QUELLMARK_WINESERVER wineserver)
if(NOT QUELLMARK_WINE OR NOT QUELLMARK_WINESERVER)
  message(FATAL_ERROR "Wine runs the Windows tests but was not found: install it with "
    "'bash scripts/install-deps.sh windows' (Debian packages wine and wine64).")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_CURRENT_LIST_DIR}/wine-test.sh)
