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

# Data folders installed beside an executable.
set(CORVALE_DATA_FOLDERS libraries profiles parsers)

function(corvale_copy_data destination)
    foreach(folder ${CORVALE_DATA_FOLDERS})
        if(EXISTS ${CMAKE_SOURCE_DIR}/${folder})
            file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*)
            foreach(file ${files})
                file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
                configure_file(${file} ${destination}/${relative} COPYONLY)
            endforeach()
        endif()
    endforeach()
endfunction()
