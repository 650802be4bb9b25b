# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads, so
# std::thread works). The runtime (libgcc, libstdc++, winpthread) is linked
# statically: only SDL2.dll sits beside the programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${DT_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${DT_MINGW_PREFIX})
# Programs from the build machine, libraries and headers from the target's root
# (and the prefixes given in CMAKE_PREFIX_PATH, e.g. the SDL2 built for MinGW).
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
# Tests and generated programs run through Wine on the build machine.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
