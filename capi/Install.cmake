# What `cmake --install` lays out for the C interface (included by cmake/Install.cmake):
#   <includedir>/vorkal/vorkal.h
#   <libdir>/libVorkalC.so.<version> and its links  (Windows: bin/VorkalC.dll, lib/libVorkalC.dll.a)
#   find_package(Vorkal): the target Vorkal::VorkalC;  <libdir>/pkgconfig/vorkal-c.pc;  <docdir>/C.md
if(NOT WIN32)
    set_target_properties(VorkalC PROPERTIES INSTALL_RPATH "$ORIGIN") # finds libVorkalWrapper beside it
endif()
install(TARGETS VorkalC EXPORT VorkalTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    INCLUDES DESTINATION ${VORKAL_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/capi/vorkal.h DESTINATION ${VORKAL_INSTALL_INCLUDEDIR} COMPONENT development)
configure_file(${PROJECT_SOURCE_DIR}/capi/vorkal-c.pc.in ${PROJECT_BINARY_DIR}/vorkal-c.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vorkal-c.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/docs/C.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT development)
