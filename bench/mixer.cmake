# The mixer's division service with 32 and 128 voices, beside a plain floating-point mixer.
if("sw" IN_LIST THORNVEL_FORMS)
  add_executable(mixer_bench ${CMAKE_CURRENT_LIST_DIR}/mixer_bench.cpp)
  target_link_libraries(mixer_bench PRIVATE audio_mixer benchmark::benchmark)
endif()
