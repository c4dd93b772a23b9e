# The Windows build's own settings (cross-built with cmake/mingw-w64-x86_64.cmake).

# Header-only host packages (nlohmann-json, CLI11) are shared with the cross build through a
# folder that holds only them: adding the host's /usr/include would bring glibc's headers in.
set(VORKAL_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${VORKAL_HOST_HEADERS}/include)
foreach(header_dir nlohmann CLI)
    if(EXISTS /usr/include/${header_dir})
        file(CREATE_LINK /usr/include/${header_dir} ${VORKAL_HOST_HEADERS}/include/${header_dir} SYMBOLIC)
    endif()
endforeach()
include_directories(SYSTEM ${VORKAL_HOST_HEADERS}/include)
# find_package(nlohmann_json) and find_package(CLI11) find these stand-ins for their targets.
foreach(package IN ITEMS "nlohmann_json;nlohmann_json::nlohmann_json" "CLI11;CLI11::CLI11")
    list(GET package 0 name)
    list(GET package 1 target)
    set(config_dir ${VORKAL_HOST_HEADERS}/cmake/${name})
    file(WRITE ${config_dir}/${name}Config.cmake
        "if(NOT TARGET ${target})\n"
        "    add_library(${target} INTERFACE IMPORTED)\n"
        "    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${VORKAL_HOST_HEADERS}/include\")\n"
        "endif()\n")
    file(GLOB host_version /usr/share/cmake/${name}/${name}ConfigVersion.cmake)
    if(host_version)
        file(WRITE ${config_dir}/${name}ConfigVersion.cmake "include(\"${host_version}\")\n")
    endif()
    set(${name}_DIR ${config_dir} CACHE PATH "Header-only ${name} for the Windows build" FORCE)
endforeach()

# GoogleTest is built for the target from Debian's googletest source package.
set(VORKAL_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")

# Tests and tools run under Wine in a prefix of this build's own, made (once) by the build, so
# that test discovery after linking already has it. VorkalWrapper.dll is found through
# WINEPATH; VorkalLib.dll never is (it is loaded from the system folder or a full path).
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    set(wine ${CMAKE_CROSSCOMPILING_EMULATOR})
    set(VORKAL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
    set(wine_prefix_stamp ${CMAKE_BINARY_DIR}/wine-prefix.stamp)
    add_custom_command(
        OUTPUT ${wine_prefix_stamp}
        COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh ${VORKAL_WINE_PREFIX} ${wine} ${wine_prefix_stamp}
        DEPENDS ${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh
        COMMENT "Creating the Wine prefix ${VORKAL_WINE_PREFIX}"
        VERBATIM)
    add_custom_target(wine_prefix ALL DEPENDS ${wine_prefix_stamp})
    string(REPLACE "/" "\\" library_folder "Z:${CMAKE_BINARY_DIR}")
    set(CMAKE_CROSSCOMPILING_EMULATOR bash ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${wine}
        ${VORKAL_WINE_PREFIX} ${library_folder})
endif()

# DLLs carry the names the loader and hosts use (VorkalWrapper.dll, VorkalLib.dll), without
# mingw's "lib" prefix; import libraries keep it (libVorkalWrapper.dll.a).
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_SHARED_MODULE_PREFIX "")

# Wine shows the host's root as drive Z:. Paths of built files compiled into the tests start
# with it, so they stay valid when a test changes the current drive.
set(VORKAL_RUN_PATH_PREFIX "Z:")
