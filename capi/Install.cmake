# What `cmake --install` lays out for the C interface (included by cmake/Install.cmake):
#   <includedir>/vorkal/vorkal.h
#   <libdir>/libVorkalC.so.<version> and its links  (Windows: bin/VorkalC.dll, lib/libVorkalC.dll.a)
#   find_package(Vorkal): the target Vorkal::VorkalC;  <libdir>/pkgconfig/vorkal-c.pc
if(NOT WIN32)
    set_target_properties(VorkalC PROPERTIES INSTALL_RPATH "$ORIGIN") # finds libVorkalWrapper beside it
endif()
install(TARGETS VorkalC EXPORT VorkalTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    INCLUDES DESTINATION ${VORKAL_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/capi/vorkal.h DESTINATION ${VORKAL_INSTALL_INCLUDEDIR} COMPONENT development)
get_target_property(VORKAL_C_VERSION VorkalC VERSION)
configure_file(${PROJECT_SOURCE_DIR}/capi/vorkal-c.pc.in ${PROJECT_BINARY_DIR}/vorkal-c.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vorkal-c.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# ---- The Python package -------------------------------------------------------------------------
# python/vorkal under lib/python3/dist-packages, where Debian's Python looks for a /usr prefix and
# PYTHONPATH names for any other. Beside its modules, _installed.py tells where the C library and
# the simulator are, relative to the package's folder, so that a moved prefix still holds.
set(VORKAL_INSTALL_PYTHONDIR lib/python3/dist-packages)
if(WIN32)
    set(c_library_dir ${CMAKE_INSTALL_BINDIR})
    set(c_library_name $<TARGET_FILE_NAME:VorkalC>)
else()
    set(c_library_dir ${CMAKE_INSTALL_LIBDIR})
    set(c_library_name $<TARGET_SONAME_FILE_NAME:VorkalC>)
endif()
file(RELATIVE_PATH python_to_c /${VORKAL_INSTALL_PYTHONDIR}/vorkal /${c_library_dir})
file(RELATIVE_PATH python_to_sim /${VORKAL_INSTALL_PYTHONDIR}/vorkal /${VORKAL_INSTALL_SIMDIR})
string(REGEX REPLACE "/$" "" python_to_c "${python_to_c}")
string(REGEX REPLACE "/$" "" python_to_sim "${python_to_sim}")
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/python/_installed.py CONTENT
"\"\"\"The C library and the simulated VorkalLib of this prefix, relative to this folder.\"\"\"
C_LIBRARY = \"${python_to_c}/${c_library_name}\"
SIMULATOR = \"${python_to_sim}/${VORKAL_SIM_FILE_NAME}\"
")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/vorkal DESTINATION ${VORKAL_INSTALL_PYTHONDIR}
    COMPONENT python PATTERN __pycache__ EXCLUDE)
install(FILES ${PROJECT_BINARY_DIR}/python/_installed.py DESTINATION ${VORKAL_INSTALL_PYTHONDIR}/vorkal
    COMPONENT python)

# ---- The C# binding -----------------------------------------------------------------------------
# Vorkal.dll, built with Mono's C# compiler when the machine has one. On Windows it sits in bin/
# beside VorkalC.dll; elsewhere in <libdir>/vorkal-dotnet/ with Vorkal.dll.config, which maps
# "VorkalC" to the installed library by its full path (Mono's library search would not look in
# <libdir> of a prefix of one's own), so the config names the prefix the install was made to.
find_program(VORKAL_MCS mcs)
if(VORKAL_MCS AND PROJECT_IS_TOP_LEVEL)
    file(GLOB VORKAL_DOTNET_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/dotnet/Vorkal/*.cs)
    set(VORKAL_DOTNET_ASSEMBLY ${PROJECT_BINARY_DIR}/dotnet/Vorkal.dll)
    add_custom_command(OUTPUT ${VORKAL_DOTNET_ASSEMBLY}
        COMMAND ${VORKAL_MCS} -nologo -langversion:7 -warnaserror -target:library -out:${VORKAL_DOTNET_ASSEMBLY}
            ${VORKAL_DOTNET_SOURCES}
        DEPENDS ${VORKAL_DOTNET_SOURCES} COMMENT "Building the C# binding Vorkal.dll" VERBATIM)
    add_custom_target(vorkal_dotnet ALL DEPENDS ${VORKAL_DOTNET_ASSEMBLY})
    if(WIN32)
        install(FILES ${VORKAL_DOTNET_ASSEMBLY} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT dotnet)
    else()
        set(VORKAL_INSTALL_DOTNETDIR ${CMAKE_INSTALL_LIBDIR}/vorkal-dotnet)
        install(FILES ${VORKAL_DOTNET_ASSEMBLY} DESTINATION ${VORKAL_INSTALL_DOTNETDIR} COMPONENT dotnet)
        install(CODE "
            set(VORKAL_C_LIBRARY_PATH \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_SONAME_FILE_NAME:VorkalC>\")
            configure_file(\"${PROJECT_SOURCE_DIR}/cmake/Vorkal.dll.config.in\"
                \"${PROJECT_BINARY_DIR}/dotnet/install/Vorkal.dll.config\" @ONLY)
            file(INSTALL \"${PROJECT_BINARY_DIR}/dotnet/install/Vorkal.dll.config\"
                DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${VORKAL_INSTALL_DOTNETDIR}\")"
            COMPONENT dotnet)
    endif()
endif()
