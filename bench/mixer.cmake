# The mixer's division service with 32 and 128 voices, beside a plain floating-point mixer.
thornvel_bench(mixer_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/mixer_bench.cpp DEPS audio_mixer)
