# The sample-data writer: one .cpp per format in tools/datawriter/ (the library tests link), and the command
# thornvel-mkdata that writes the sample data set.
file(GLOB datawriter_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/datawriter/*.cpp)
add_library(thornvel_datawriter STATIC ${datawriter_sources})
target_include_directories(thornvel_datawriter PUBLIC ${CMAKE_CURRENT_LIST_DIR}/datawriter)
# PNG pictures are packed with zlib.
find_package(ZLIB REQUIRED)
target_link_libraries(thornvel_datawriter PUBLIC ZLIB::ZLIB)
# The game's fixed tables that the sample is written from: the tile label table, the sound labels and the
# built-in FM timbre bank. Quoted includes only, so that a game header never stands in for a system one (the
# actors' spawn.h).
target_compile_options(thornvel_datawriter PRIVATE "SHELL:-iquote ${PROJECT_SOURCE_DIR}/source/gt/src/actors"
                                                   "SHELL:-iquote ${PROJECT_SOURCE_DIR}/source/gt/src/sound"
                                                   "SHELL:-iquote ${PROJECT_SOURCE_DIR}/source/audio")

add_executable(thornvel-mkdata ${CMAKE_CURRENT_LIST_DIR}/datawriter/command/mkdata.cpp)
target_link_libraries(thornvel-mkdata PRIVATE thornvel_datawriter)
# The sample sets' console font is drawn from the engine's built-in font table.
list(GET THORNVEL_FORMS 0 datawriter_form)
thornvel_form_suffix(${datawriter_form} datawriter_sfx)
target_link_libraries(thornvel-mkdata PRIVATE strux_render2d${datawriter_sfx})
