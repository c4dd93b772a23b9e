# What `cmake --install` lays out for a host project:
#
#   <includedir>/vorkal/{wrapper,power,display,video,shared,vendor}/   public headers
#   <libdir>/libVorkalWrapper.so.<version> and its links   (Windows: bin/VorkalWrapper.dll and
#                                                            lib/libVorkalWrapper.dll.a)
#   <includedir>/vorkal/profile/, <libdir>/libVorkalProfile.so.<version>   the profile library
#                                                 (Windows: bin/VorkalProfile.dll, lib/libVorkalProfile.dll.a)
#   <bindir>/vorkalctl
#   <libdir>/cmake/Vorkal/           find_package(Vorkal): the targets Vorkal::VorkalWrapper and
#                                    Vorkal::VorkalProfile
#   <libdir>/pkgconfig/vorkal.pc
#   <libdir>/vorkal-sim/             the simulated VorkalLib and scenarios/ (Windows: sim/)
#   the C interface (VorkalC, vorkal.h, vorkal-c.pc)   see capi/Install.cmake
#   <docdir>/docs/                   Guide.md, Simulator.md, Report.md, C.md and the schemas
#   <docdir>/examples/host/          the example host the guide links to
#
# The public headers include each other as "folder/File.h", so they keep their folders under
# <includedir>/vorkal, which is the include directory a host gets.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VORKAL_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vorkal)
set(VORKAL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vorkal)
set(sim_prefix ${CMAKE_SHARED_LIBRARY_PREFIX})
if(WIN32)
    set(sim_prefix "") # VorkalLib.dll, as the loader names it
endif()
set(VORKAL_SIM_FILE_NAME ${sim_prefix}VorkalLib${CMAKE_SHARED_LIBRARY_SUFFIX})
# The simulator keeps the vendor's file name, so it must sit where no system loader looks (not
# bin/ beside the DLL, not a folder of the dynamic linker's search): a host reaches it only
# through vklSetRuntimePath and never takes it for the real library by default.
if(WIN32)
    set(VORKAL_INSTALL_SIMDIR sim)
    set(VORKAL_INSTALL_RECORDERDIR recorder)
else()
    set(VORKAL_INSTALL_SIMDIR ${CMAKE_INSTALL_LIBDIR}/vorkal-sim)
    set(VORKAL_INSTALL_RECORDERDIR ${CMAKE_INSTALL_LIBDIR}/vorkal-recorder)
endif()

# ---- Public headers -------------------------------------------------------------------------
# The list is cmake/Layers.cmake's, the headers a host sees.
foreach(header ${VORKAL_PUBLIC_HEADERS})
    get_filename_component(folder ${header} DIRECTORY)
    install(FILES ${header} DESTINATION ${VORKAL_INSTALL_INCLUDEDIR}/${folder} COMPONENT development)
endforeach()

# ---- The library and vorkalctl ----------------------------------------------------------------
# The public headers use C++20; a host compiling them gets that standard with the target.
target_compile_features(VorkalWrapper INTERFACE cxx_std_20)
install(TARGETS VorkalWrapper EXPORT VorkalTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    INCLUDES DESTINATION ${VORKAL_INSTALL_INCLUDEDIR})

# The profile library, beside ours; its headers under their folder, as the library's.
file(GLOB VORKAL_PROFILE_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/profile/*.h)
install(FILES ${VORKAL_PROFILE_HEADERS} DESTINATION ${VORKAL_INSTALL_INCLUDEDIR}/profile COMPONENT development)
if(NOT WIN32)
    set_target_properties(VorkalProfile PROPERTIES INSTALL_RPATH "$ORIGIN") # finds libVorkalWrapper beside it
endif()
install(TARGETS VorkalProfile EXPORT VorkalTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    INCLUDES DESTINATION ${VORKAL_INSTALL_INCLUDEDIR})

if(TARGET vorkalctl)
    if(NOT WIN32)
        # Finds the library in <libdir> from <bindir>, wherever the prefix is moved.
        file(RELATIVE_PATH bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
        set_target_properties(vorkalctl PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
    endif()
    install(TARGETS vorkalctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
    # An installed vorkalctl finds the simulator and the recorder installed with it, relative to
    # its own folder, wherever the prefix is moved.
    file(RELATIVE_PATH bin_to_sim /${CMAKE_INSTALL_BINDIR} /${VORKAL_INSTALL_SIMDIR})
    file(RELATIVE_PATH bin_to_recorder /${CMAKE_INSTALL_BINDIR} /${VORKAL_INSTALL_RECORDERDIR})
    target_compile_definitions(vorkalctl PRIVATE
        VORKALCTL_INSTALLED_SIM_LIBRARY="${bin_to_sim}/$<TARGET_FILE_NAME:VorkalLib>"
        VORKALCTL_INSTALLED_RECORDER_LIBRARY="${bin_to_recorder}/$<TARGET_FILE_NAME:VorkalLibRecorder>")
endif()

# ---- The simulated VorkalLib ----------------------------------------------------------------
# Only the module itself: its import library on Windows would let a host link against it.
install(PROGRAMS $<TARGET_FILE:VorkalLib> DESTINATION ${VORKAL_INSTALL_SIMDIR} COMPONENT simulator)
file(GLOB VORKAL_SCENARIOS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/scenarios/*.json)
install(FILES ${VORKAL_SCENARIOS} DESTINATION ${VORKAL_INSTALL_SIMDIR}/scenarios COMPONENT simulator)

# ---- The recording VorkalLib -----------------------------------------------------------------
# Under the vendor's file name too, so in a folder of its own that no system loader searches.
if(TARGET VorkalLibRecorder)
    install(PROGRAMS $<TARGET_FILE:VorkalLibRecorder> DESTINATION ${VORKAL_INSTALL_RECORDERDIR} COMPONENT simulator)
endif()

# ---- Documentation ---------------------------------------------------------------------------
# The host's documents, their schemas and the example host they link to, in the folders they have
# in the sources, so that every relative link holds in both (scripts/example-host.sh follows them).
file(GLOB VORKAL_SCHEMAS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.schema.json)
install(FILES ${PROJECT_SOURCE_DIR}/docs/Guide.md ${PROJECT_SOURCE_DIR}/docs/Simulator.md
    ${PROJECT_SOURCE_DIR}/docs/Report.md ${PROJECT_SOURCE_DIR}/docs/C.md ${VORKAL_SCHEMAS}
    DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/host DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
    COMPONENT development)

# ---- CMake package and pkg-config file --------------------------------------------------------
install(EXPORT VorkalTargets NAMESPACE Vorkal:: DESTINATION ${VORKAL_INSTALL_CMAKEDIR}
    COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VorkalConfig.cmake.in
    ${PROJECT_BINARY_DIR}/VorkalConfig.cmake
    INSTALL_DESTINATION ${VORKAL_INSTALL_CMAKEDIR}
    PATH_VARS VORKAL_INSTALL_SIMDIR)
# The same promise as the library's SOVERSION, which is the major version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VorkalConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VorkalConfig.cmake ${PROJECT_BINARY_DIR}/VorkalConfigVersion.cmake
    DESTINATION ${VORKAL_INSTALL_CMAKEDIR} COMPONENT development)

# Relocatable: the prefix is found from the file's own folder, so `cmake --install --prefix`
# and a moved tree both give the right paths.
file(RELATIVE_PATH VORKAL_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" VORKAL_PC_TO_PREFIX "${VORKAL_PC_TO_PREFIX}")
# A host linked with these flags alone finds the library where it was installed: without the run
# path it would build and then fail to start. Windows finds the DLLs beside the program or on PATH.
set(VORKAL_PC_RUN_PATH "")
if(NOT WIN32)
    set(VORKAL_PC_RUN_PATH "-Wl,-rpath,\${libdir} ")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/vorkal.pc.in ${PROJECT_BINARY_DIR}/vorkal.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vorkal.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT development)

# ---- The C interface ---------------------------------------------------------------------------
include(${PROJECT_SOURCE_DIR}/capi/Install.cmake)
