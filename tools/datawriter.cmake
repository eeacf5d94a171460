# The sample-data writer: one .cpp per format in tools/datawriter/ (the library tests link), and the command
# thornvel-mkdata that writes the sample data set.
file(GLOB datawriter_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/datawriter/*.cpp)
add_library(thornvel_datawriter STATIC ${datawriter_sources})
# The game's tile label table (a header of rows) gives the sample its tile numbers.
target_include_directories(thornvel_datawriter PUBLIC ${CMAKE_CURRENT_LIST_DIR}/datawriter
                                                  ${PROJECT_SOURCE_DIR}/source/gt/src/actors)

add_executable(thornvel-mkdata ${CMAKE_CURRENT_LIST_DIR}/datawriter/command/mkdata.cpp)
target_link_libraries(thornvel-mkdata PRIVATE thornvel_datawriter)
