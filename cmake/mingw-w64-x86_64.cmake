# Cross-build for Windows x86-64 with Debian's mingw-w64 compilers (posix thread model), run
# here under Wine: cmake --preset windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORKAL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORKAL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORKAL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VORKAL_MINGW_TRIPLE}-windres)

# Libraries and headers come from the cross sysroot only; the host's /usr/include would bring
# glibc's headers in. Header-only host packages are shared through cmake/Windows.cmake.
set(CMAKE_FIND_ROOT_PATH /usr/${VORKAL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The mingw runtime (libgcc, libstdc++, winpthread) is linked into every DLL and executable.
# The loader flag 0x00000800 also confines the search for a DLL's own dependencies to the
# system folder, so a VorkalWrapper.dll needing libstdc++-6.dll would not load there.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Runs the built executables (test discovery, ctest) under Wine, in a prefix of this build's
# own that cmake/Windows.cmake creates. wine64 itself, since Debian's wine script insists on
# the 32-bit half too.
find_program(VORKAL_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(VORKAL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VORKAL_WINE})
endif()
