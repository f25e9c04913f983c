# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TONLOTSE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${TONLOTSE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TONLOTSE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${TONLOTSE_MINGW_TRIPLE}-windres)
set(CMAKE_AR           ${TONLOTSE_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB       ${TONLOTSE_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the MinGW sysroot only; packages (JUCE's CMake config, a Linux
# package whose juceaide helper runs on the build machine) may also come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TONLOTSE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# No MinGW runtime DLL has to ship next to the binaries.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Debian's JUCE package config lives in the host's multiarch directory, which a cross build does
# not search.
if(NOT JUCE_DIR)
    file(GLOB TONLOTSE_HOST_JUCE_DIRS /usr/lib/*-linux-gnu/cmake/JUCE-* /usr/lib/cmake/JUCE-*)
    if(TONLOTSE_HOST_JUCE_DIRS)
        list(GET TONLOTSE_HOST_JUCE_DIRS 0 TONLOTSE_HOST_JUCE_DIR)
        set(JUCE_DIR "${TONLOTSE_HOST_JUCE_DIR}" CACHE PATH "Debian's JUCE package configuration" FORCE)
    endif()
endif()

# Release binaries without symbol tables (about half the size).
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT    "-s")
set(CMAKE_SHARED_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_MODULE_LINKER_FLAGS_RELEASE_INIT "-s")
