# Windows additions to the build (MinGW-w64 cross build, see cmake/mingw-w64-x86_64.cmake and
# scripts/build-windows.sh): image libraries, version resources and the Wine test host.

# Debian's JUCE carries no zlib/libpng/libjpeg sources: link MinGW's zlib and static libpng and
# libjpeg-turbo built by windows/build-image-libs.sh from Debian's source packages.
set(TONLOTSE_WIN_DEPS_DIR "${CMAKE_BINARY_DIR}/deps/install" CACHE PATH
    "Prefix holding the static MinGW libjpeg and libpng (windows/build-image-libs.sh)")
foreach(lib libjpeg.a libpng16.a)
    if(NOT EXISTS "${TONLOTSE_WIN_DEPS_DIR}/lib/${lib}")
        message(FATAL_ERROR "${TONLOTSE_WIN_DEPS_DIR}/lib/${lib} is missing: "
            "run windows/build-image-libs.sh (scripts/build-windows.sh does)")
    endif()
endforeach()
find_library(TONLOTSE_MINGW_ZLIB NAMES libz.a z REQUIRED)

# The jpeglib shim must come before the real header, which it includes next.
target_include_directories(tonlotse_juce_config BEFORE INTERFACE
    "${CMAKE_SOURCE_DIR}/windows/shim"
    "${TONLOTSE_WIN_DEPS_DIR}/include")
target_link_libraries(tonlotse_juce_config INTERFACE
    "${TONLOTSE_WIN_DEPS_DIR}/lib/libpng16.a"
    "${TONLOTSE_WIN_DEPS_DIR}/lib/libjpeg.a"
    "${TONLOTSE_MINGW_ZLIB}")
# No ASIO SDK here: WASAPI and DirectSound only.
target_compile_definitions(tonlotse_juce_config INTERFACE JUCE_ASIO=0)

# Version resource of both binaries, made from the plug-in settings. The framework writes none
# for the VST 3 module, and the program's lacks the fixed product version: ours replaces it.
function(tonlotse_write_version_resource target filetype out)
    get_target_property(TONLOTSE_RC_COMPANY Tonlotse JUCE_COMPANY_NAME)
    get_target_property(TONLOTSE_RC_PRODUCT Tonlotse JUCE_PRODUCT_NAME)
    get_target_property(TONLOTSE_RC_VERSION Tonlotse JUCE_VERSION)
    string(REGEX MATCHALL "[0-9]+" parts "${TONLOTSE_RC_VERSION}")
    list(APPEND parts 0 0 0 0)
    list(SUBLIST parts 0 4 parts)
    string(REPLACE ";" "," TONLOTSE_RC_VERSION_COMMAS "${parts}")
    set(TONLOTSE_RC_FILETYPE ${filetype})
    set(rc "${CMAKE_BINARY_DIR}/windows/${target}_version.rc")
    configure_file("${CMAKE_SOURCE_DIR}/windows/TonlotseVersion.rc.in" "${rc}" @ONLY)
    set(${out} "${rc}" PARENT_SCOPE)
endfunction()
tonlotse_write_version_resource(Tonlotse_VST3 VFT_DLL vst3_rc)
target_sources(Tonlotse_VST3 PRIVATE "${vst3_rc}")
tonlotse_write_version_resource(Tonlotse_Standalone VFT_APP standalone_rc)
target_sources(Tonlotse_Standalone PRIVATE "${standalone_rc}")
get_target_property(juce_library_code Tonlotse JUCE_GENERATED_SOURCES_DIRECTORY)
set_source_files_properties("${juce_library_code}/resources.rc" PROPERTIES HEADER_FILE_ONLY TRUE)

# The test host that loads the Windows VST 3 module under Wine.
add_subdirectory("${CMAKE_SOURCE_DIR}/windows" "${CMAKE_BINARY_DIR}/windows")
