# Decode time per second of audio of the Vorbis, FLAC, module and CD-XA voices beside their libraries used
# directly (a plain floating-point decoder for CD-XA). The headless platform stand-in is compiled in.
if("sw" IN_LIST THORNVEL_FORMS)
  add_executable(soundformats_bench ${CMAKE_CURRENT_LIST_DIR}/soundformats_bench.cpp
                                    ${PROJECT_SOURCE_DIR}/tests/support/nullplatform.cpp)
  target_include_directories(soundformats_bench PRIVATE ${PROJECT_SOURCE_DIR}/source/strux/src)
  target_link_libraries(soundformats_bench PRIVATE audio_fx thornvel_datawriter benchmark::benchmark)
endif()
