# Export lists expanded from vendor/Functions.inc by the C preprocessor, so the table stays the
# only place that names the forwarded functions.

# vorkal_expand_table(<output> <template>): preprocesses <template> (which includes
# Functions.inc) into <output> at build time.
function(vorkal_expand_table output template)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_C_COMPILER} -E -P -x c -I ${PROJECT_SOURCE_DIR}/vendor ${template} -o ${output}
        DEPENDS ${template} ${PROJECT_SOURCE_DIR}/vendor/Functions.inc
        COMMENT "Expanding ${template}"
        VERBATIM)
endfunction()

# vorkal_limit_exports(<target> <template>): links <target> with the version script expanded
# from <template>, and binds the library's own calls to itself. On Windows the module
# definition file expanded from the .def.in beside <template>, if there is one, names the C
# exports instead. Given a .def or any dllexport mark, the linker exports nothing else (never
# --export-all-symbols); a DLL binds its own calls to itself anyway.
function(vorkal_limit_exports target template)
    get_filename_component(name ${template} NAME_WE)
    get_filename_component(template_dir ${template} DIRECTORY)
    if(WIN32)
        if(NOT EXISTS ${template_dir}/${name}.def.in)
            return() # no .def: the target's dllexport marks alone are its exports
        endif()
        set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.def)
        vorkal_expand_table(${script} ${template_dir}/${name}.def.in)
    else()
        set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
        vorkal_expand_table(${script} ${template})
    endif()
    add_custom_target(${target}_exports DEPENDS ${script})
    add_dependencies(${target} ${target}_exports)
    if(WIN32)
        target_link_options(${target} PRIVATE ${script})
    else()
        target_link_options(${target} PRIVATE -Wl,--version-script=${script} -Wl,-Bsymbolic)
        if(NOT VORKAL_LIBRARY_HOOKS_IN_EXECUTABLE)
            target_link_options(${target} PRIVATE -Wl,--no-undefined)
        endif()
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()
