# The Windows build's own settings (cross-built with cmake/mingw-w64-x86_64.cmake).

# Header-only host packages (nlohmann-json, CLI11) are shared with the cross build through a
# folder that holds only them: adding the host's include folder would bring glibc's headers in.
# They are found where the host keeps them (outside the cross sysroot), and reach only the
# targets that link the stand-in targets made for them here.
set(VORKAL_HOST_HEADERS ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${VORKAL_HOST_HEADERS}/include)
foreach(package IN ITEMS "nlohmann_json;nlohmann_json::nlohmann_json;nlohmann/json.hpp"
                         "CLI11;CLI11::CLI11;CLI/CLI.hpp")
    list(GET package 0 name)
    list(GET package 1 target)
    list(GET package 2 probe)
    find_path(VORKAL_HOST_${name}_INCLUDE_DIR ${probe} NO_CMAKE_FIND_ROOT_PATH
        DOC "The host's include folder that holds ${probe}")
    if(NOT VORKAL_HOST_${name}_INCLUDE_DIR)
        continue() # find_package(${name}) reports it missing
    endif()
    string(REGEX MATCH "^[^/]+" header_dir ${probe})
    file(CREATE_LINK ${VORKAL_HOST_${name}_INCLUDE_DIR}/${header_dir}
        ${VORKAL_HOST_HEADERS}/include/${header_dir} SYMBOLIC)
    # find_package(${name}) finds this stand-in for the package's target.
    set(config_dir ${VORKAL_HOST_HEADERS}/cmake/${name})
    file(WRITE ${config_dir}/${name}Config.cmake
        "if(NOT TARGET ${target})\n"
        "    add_library(${target} INTERFACE IMPORTED)\n"
        "    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${VORKAL_HOST_HEADERS}/include\")\n"
        "endif()\n")
    # The host package's own version file, in the data folder beside its include folder.
    find_file(VORKAL_HOST_${name}_VERSION_FILE ${name}ConfigVersion.cmake NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
        PATHS ${VORKAL_HOST_${name}_INCLUDE_DIR}/../share/cmake/${name}
              ${VORKAL_HOST_${name}_INCLUDE_DIR}/../lib/cmake/${name})
    if(VORKAL_HOST_${name}_VERSION_FILE)
        file(WRITE ${config_dir}/${name}ConfigVersion.cmake "include(\"${VORKAL_HOST_${name}_VERSION_FILE}\")\n")
    endif()
    set(${name}_DIR ${config_dir})
endforeach()

# GoogleTest is built for the target from the host's googletest source package.
find_path(VORKAL_GOOGLETEST_SOURCE_DIR googletest/include/gtest/gtest.h NO_CMAKE_FIND_ROOT_PATH
    NO_DEFAULT_PATH PATHS ${CMAKE_SYSTEM_PREFIX_PATH} PATH_SUFFIXES src/googletest
    DOC "GoogleTest sources for the Windows build")

# Tests and tools run under Wine in a prefix of this build's own, made (once) by the build, so
# that test discovery after linking already has it. VorkalWrapper.dll is found through
# WINEPATH; VorkalLib.dll never is (it is loaded from the system folder or a full path).
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    set(wine ${CMAKE_CROSSCOMPILING_EMULATOR})
    set(VORKAL_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
    set(wine_prefix_stamp ${PROJECT_BINARY_DIR}/wine-prefix.stamp)
    add_custom_command(
        OUTPUT ${wine_prefix_stamp}
        COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh ${VORKAL_WINE_PREFIX} ${wine} ${wine_prefix_stamp}
        DEPENDS ${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh
        COMMENT "Creating the Wine prefix ${VORKAL_WINE_PREFIX}"
        VERBATIM)
    add_custom_target(wine_prefix ALL DEPENDS ${wine_prefix_stamp})
    string(REPLACE "/" "\\" library_folder "Z:${PROJECT_BINARY_DIR}")
    set(CMAKE_CROSSCOMPILING_EMULATOR bash ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${wine}
        ${VORKAL_WINE_PREFIX} ${library_folder})
endif()

# Wine shows the host's root as drive Z:. Paths of built files compiled into the tests start
# with it, so they stay valid when a test changes the current drive.
set(VORKAL_RUN_PATH_PREFIX "Z:")

# The cross build parses every header in each source, precompiling none: with GoogleTest's
# headers precompiled, mingw-w64's GCC 12 at -O1 takes std::string concatenations of some tests
# for out-of-bounds copies (-Warray-bounds inside libstdc++), which the same sources compiled
# without a precompiled header do not show.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT DEFINED CMAKE_DISABLE_PRECOMPILE_HEADERS)
    set(CMAKE_DISABLE_PRECOMPILE_HEADERS ON)
endif()
