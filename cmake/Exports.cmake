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
# from <template>, and binds the library's own calls to itself.
function(vorkal_limit_exports target template)
    get_filename_component(name ${template} NAME_WE)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
    vorkal_expand_table(${script} ${template})
    add_custom_target(${target}_exports DEPENDS ${script})
    add_dependencies(${target} ${target}_exports)
    if(NOT WIN32)
        target_link_options(${target} PRIVATE -Wl,--version-script=${script} -Wl,-Bsymbolic -Wl,--no-undefined)
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
    endif()
endfunction()
