# Cross-builds chunkc for 64-bit Windows with Debian's mingw-w64 compiler
# (package g++-mingw-w64-x86-64-posix). The programs are linked statically,
# so the .exe files need no compiler DLLs beside them. Where Wine is
# installed (package wine64), tests run the .exe files through it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CHUNKC_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CHUNKC_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CHUNKC_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${CHUNKC_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CHUNKC_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CHUNKC_WINE /usr/lib/wine/wine64 CACHE FILEPATH "Wine, to run the Windows programs")
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR AND EXISTS "${CHUNKC_WINE}")
  # The wrapper keeps Wine's prefix, home and temporary files inside the
  # build folder.
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${CMAKE_CURRENT_LIST_DIR}/wine-run;${CHUNKC_WINE};${CMAKE_BINARY_DIR}/wine")
endif()
