# The sample-data writer: one .cpp per format in tools/datawriter/ (the library tests link), and the command
# thornvel-mkdata that writes the sample data set.
file(GLOB datawriter_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/datawriter/*.cpp)
add_library(thornvel_datawriter STATIC ${datawriter_sources})
target_include_directories(thornvel_datawriter PUBLIC ${CMAKE_CURRENT_LIST_DIR}/datawriter)
# The game's fixed tables that the sample is written from: the tile label table and the sound labels.
target_include_directories(thornvel_datawriter PRIVATE ${PROJECT_SOURCE_DIR}/source/gt/src/actors
                                                       ${PROJECT_SOURCE_DIR}/source/gt/src/sound)
# The FM timbre bank is written from the built-in one (a header of constant data).
target_include_directories(thornvel_datawriter PRIVATE ${PROJECT_SOURCE_DIR}/source/audio)

add_executable(thornvel-mkdata ${CMAKE_CURRENT_LIST_DIR}/datawriter/command/mkdata.cpp)
target_link_libraries(thornvel-mkdata PRIVATE thornvel_datawriter)
