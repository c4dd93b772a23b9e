# Compiler settings our own targets get, and nothing else: not GoogleTest built from source, not
# a host project that takes this one with add_subdirectory or FetchContent.

# vorkal_target_warnings(<directory>): gives every target defined in <directory> and in its
# subdirectories inside this project the warnings, and makes them errors when
# VORKAL_WARNINGS_AS_ERRORS is on. Walked once after every target exists, so a target added
# later gets them without a line of its own.
function(vorkal_target_warnings directory)
    if(MSVC)
        set(warnings /W4)
        set(as_errors /WX)
    else()
        set(warnings -Wall -Wextra -Wpedantic)
        set(as_errors -Werror)
    endif()
    if(VORKAL_WARNINGS_AS_ERRORS)
        list(APPEND warnings ${as_errors})
    endif()
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            target_compile_options(${target} PRIVATE ${warnings})
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory ${subdirectories})
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${subdirectory} NORMALIZE inside)
        if(inside)
            vorkal_target_warnings(${subdirectory})
        endif()
    endforeach()
endfunction()
