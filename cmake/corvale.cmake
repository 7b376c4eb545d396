# Shared build helpers.

# corvale_library(<subsystem> [FOLDERS ...] [LIBS ...]): a static library from every source of the
# folder and of the sub-folders named.
function(corvale_library subsystem)
    cmake_parse_arguments(ARG "" "" "FOLDERS;LIBS" ${ARGN})
    set(sources)
    foreach(folder . ${ARG_FOLDERS})
        file(GLOB folder_sources CONFIGURE_DEPENDS
            ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h
            ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.qrc)
        list(APPEND sources ${folder_sources})
    endforeach()
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    add_library(corvale_${subsystem} STATIC ${sources})
    target_include_directories(corvale_${subsystem} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(corvale_${subsystem} PUBLIC ${ARG_LIBS})
endfunction()

# Data folders installed beside an executable. Card libraries are packed once, from their JSON
# sources libraries/src/<Name>.json into the build folder's libraries/<Name>.cvl (target
# corvale_libraries); the sources themselves are not copied.
set(CORVALE_DATA_FOLDERS libraries profiles parsers)

# corvale_copy_data(<destination> [TARGET <target>]): copies the data folders now; the build
# folder's own libraries/ gets the packed card libraries, any other destination a link to it.
# <target> (when given) depends on the packed libraries.
function(corvale_copy_data destination)
    cmake_parse_arguments(ARG "" "TARGET" "" ${ARGN})
    set(shared ${CMAKE_BINARY_DIR}/libraries)
    set(linked FALSE)
    if(NOT destination STREQUAL CMAKE_BINARY_DIR)
        set(linked TRUE)
        file(MAKE_DIRECTORY ${shared} ${destination})
        if(EXISTS ${destination}/libraries AND NOT IS_SYMLINK ${destination}/libraries)
            file(REMOVE_RECURSE ${destination}/libraries)
        endif()
        if(NOT EXISTS ${destination}/libraries)
            file(CREATE_LINK ${shared} ${destination}/libraries SYMBOLIC)
        endif()
    endif()
    foreach(folder ${CORVALE_DATA_FOLDERS})
        if(EXISTS ${CMAKE_SOURCE_DIR}/${folder} AND NOT (linked AND folder STREQUAL "libraries"))
            file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*)
            list(FILTER files EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/libraries/(src|tools)/")
            foreach(file ${files})
                file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
                configure_file(${file} ${destination}/${relative} COPYONLY)
            endforeach()
        endif()
    endforeach()

    if(NOT TARGET corvale_libraries)
        file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/libraries/src/*.json)
        set(packed)
        foreach(source ${sources})
            get_filename_component(name ${source} NAME_WLE)
            set(output ${shared}/${name}.cvl)
            add_custom_command(OUTPUT ${output}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${shared}
                COMMAND $<TARGET_FILE:cvlpack> ${source} ${output}
                DEPENDS cvlpack ${source}
                COMMENT "Packing card library ${name}.cvl"
                VERBATIM)
            list(APPEND packed ${output})
        endforeach()
        add_custom_target(corvale_libraries ALL DEPENDS ${packed})
    endif()
    if(ARG_TARGET)
        add_dependencies(${ARG_TARGET} corvale_libraries)
    endif()
endfunction()

# The help collection: help/ is copied into build/help/ with the program's icons in its lib/ and a
# collection project, from which qhelpgenerator writes CorvaleHelp.qch and CorvaleHelp.qhc (which
# names the .qch relative to itself) into <destination>. Target corvale_help.
set(CORVALE_HELP_FILES CorvaleHelp.qhc CorvaleHelp.qch)

function(corvale_help_collection destination)
    set(stage ${CMAKE_BINARY_DIR}/help)
    set(work ${CMAKE_BINARY_DIR}/CMakeFiles/corvale_help)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/help/*)
    file(GLOB icons CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/icons/*.png)
    file(RELATIVE_PATH CORVALE_HELP_QCH ${stage} ${destination}/CorvaleHelp.qch)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/CorvaleHelp.qhcp.in ${work}/CorvaleHelp.qhcp @ONLY)
    # Written only when the list changes: a page added or removed builds the collection again.
    file(GENERATE OUTPUT ${work}/sources.txt CONTENT "${sources};${icons}")
    add_custom_command(OUTPUT ${destination}/CorvaleHelp.qhc ${destination}/CorvaleHelp.qch
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/help ${stage}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/lib
        COMMAND ${CMAKE_COMMAND} -E copy ${icons} ${stage}/lib
        COMMAND ${CMAKE_COMMAND} -E copy ${work}/CorvaleHelp.qhcp ${stage}
        COMMAND ${CMAKE_COMMAND} -E rm -f ${destination}/CorvaleHelp.qhc ${destination}/CorvaleHelp.qch
        COMMAND Qt5::qhelpgenerator ${stage}/CorvaleHelp.qhcp -o ${destination}/CorvaleHelp.qhc
        DEPENDS ${sources} ${icons} ${work}/CorvaleHelp.qhcp ${work}/sources.txt
        COMMENT "Generating the help collection CorvaleHelp.qhc"
        VERBATIM)
    add_custom_target(corvale_help ALL DEPENDS ${destination}/CorvaleHelp.qhc ${destination}/CorvaleHelp.qch)
endfunction()

# corvale_copy_help(<target> <folder>): copies the built help collection into the folder before
# the target builds.
function(corvale_copy_help target folder)
    set(copies)
    set(originals)
    foreach(file ${CORVALE_HELP_FILES})
        list(APPEND copies ${folder}/${file})
        list(APPEND originals ${CORVALE_OUTPUT_DIR}/${file})
    endforeach()
    add_custom_command(OUTPUT ${copies}
        COMMAND ${CMAKE_COMMAND} -E copy ${originals} ${folder}
        DEPENDS ${originals}
        COMMENT "Copying the help collection for ${target}"
        VERBATIM)
    add_custom_target(${target}_help DEPENDS ${copies})
    add_dependencies(${target}_help corvale_help)
    add_dependencies(${target} ${target}_help)
endfunction()
