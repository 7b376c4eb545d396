# Shared build helpers.

# corvale_library(<subsystem> [LIBS ...]): a static library from every source of the folder.
function(corvale_library subsystem)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/*.h
        ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    add_library(corvale_${subsystem} STATIC ${sources})
    target_include_directories(corvale_${subsystem} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(corvale_${subsystem} PUBLIC ${ARG_LIBS})
endfunction()

# Data folders installed beside an executable. Card libraries are packed from their JSON
# sources libraries/src/<Name>.json into libraries/<Name>.cvl of every destination; the sources
# themselves are not copied.
set(CORVALE_DATA_FOLDERS libraries profiles parsers)

# corvale_copy_data(<destination> [TARGET <target>]): copies the data folders now and packs the
# card libraries at build time; <target> (when given) depends on the packed libraries.
function(corvale_copy_data destination)
    cmake_parse_arguments(ARG "" "TARGET" "" ${ARGN})
    foreach(folder ${CORVALE_DATA_FOLDERS})
        if(EXISTS ${CMAKE_SOURCE_DIR}/${folder})
            file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*)
            list(FILTER files EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/libraries/(src|tools)/")
            foreach(file ${files})
                file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
                configure_file(${file} ${destination}/${relative} COPYONLY)
            endforeach()
        endif()
    endforeach()

    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/libraries/src/*.json)
    set(packed)
    foreach(source ${sources})
        get_filename_component(name ${source} NAME_WLE)
        set(output ${destination}/libraries/${name}.cvl)
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${destination}/libraries
            COMMAND $<TARGET_FILE:cvlpack> ${source} ${output}
            DEPENDS cvlpack ${source}
            COMMENT "Packing card library ${name}.cvl"
            VERBATIM)
        list(APPEND packed ${output})
    endforeach()
    if(packed)
        file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${destination}/libraries)
        string(MAKE_C_IDENTIFIER "corvale_libraries_${relative}" target)
        add_custom_target(${target} ALL DEPENDS ${packed})
        if(ARG_TARGET)
            add_dependencies(${ARG_TARGET} ${target})
        endif()
    endif()
endfunction()
