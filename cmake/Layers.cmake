# The layers (docs/Design.md) and the headers each may see. Every source includes a header by its
# folder ("vendor/Loader.h"), so an include folder that held the whole tree would let any layer
# reach any other. Instead each target sees folders of its own in the build tree that hold links to
# exactly the headers it may use, under their usual paths: a header view. A target that includes
# a header its layer may not use fails to compile.
#
# vorkal_header_view(<target> <entry>...) makes the INTERFACE target <target> whose include folder
# is such a view. An entry is a folder of the tree (all its headers), one header, or
# <folder>=<name>, a folder seen under another name ("tests/support=support").
function(vorkal_header_view target)
    set(view ${PROJECT_BINARY_DIR}/layers/${target})
    file(REMOVE_RECURSE ${view}) # a header removed from the tree leaves no link behind
    foreach(entry ${ARGN})
        string(REPLACE "=" ";" parts ${entry})
        list(GET parts 0 source)
        list(LENGTH parts count)
        if(count GREATER 1)
            list(GET parts 1 seen_as)
        else()
            set(seen_as ${source})
        endif()
        if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${source})
            file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/${source}
                ${PROJECT_SOURCE_DIR}/${source}/*.h ${PROJECT_SOURCE_DIR}/${source}/*.inc)
            file(MAKE_DIRECTORY ${view}/${seen_as})
            foreach(header ${headers})
                file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${source}/${header} ${view}/${seen_as}/${header}
                    SYMBOLIC COPY_ON_ERROR)
            endforeach()
        elseif(EXISTS ${PROJECT_SOURCE_DIR}/${source})
            get_filename_component(folder ${view}/${seen_as} DIRECTORY)
            file(MAKE_DIRECTORY ${folder})
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${source} ${view}/${seen_as} SYMBOLIC COPY_ON_ERROR)
        else()
            message(FATAL_ERROR "vorkal_header_view(${target}): no ${source} in the tree")
        endif()
    endforeach()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${view}>)
endfunction()

# The library's public headers: what `cmake --install` installs (cmake/Install.cmake) and all a
# host, vorkalctl and the C interface see of the library. Every header of these folders is public
# except the ones named here, which only the library's own sources include. A public header that
# included one of them would not compile once installed; scripts/example-host.sh compiles each
# installed header on its own to catch that.
set(VORKAL_INTERNAL_HEADERS
    wrapper/Records.h
    wrapper/DisplayDetails.h
    wrapper/ScratchMemory.h
    wrapper/DeviceProperties.h
    vendor/Loader.h
    shared/LogFilePath.h
    shared/FailureLine.h
    shared/FailureCollector.h
    power/DpstLevel.h
    video/FeatureExchange.h
    wrapper/Operations.h)
set(VORKAL_PUBLIC_HEADERS)
foreach(folder wrapper power display video)
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    list(APPEND VORKAL_PUBLIC_HEADERS ${headers})
endforeach()
list(APPEND VORKAL_PUBLIC_HEADERS
    shared/Export.h shared/Logger.h shared/FailureMessage.h
    vendor/VorkalLib.h vendor/VorkalTypes.h vendor/Functions.inc video/Features.inc)
list(REMOVE_ITEM VORKAL_PUBLIC_HEADERS ${VORKAL_INTERNAL_HEADERS})
