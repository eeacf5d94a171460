# The game's tic loop over fuzzed maps, entered with the GT sample set's own script.
thornvel_fuzzer(fuzz_gametic SOURCES ${CMAKE_CURRENT_LIST_DIR}/gametic_fuzz.cpp DEPS gt_actors gt_net
                LIBS thornvel_datawriter)
if(TARGET fuzz_gametic)
  target_link_options(fuzz_gametic PRIVATE -Wl,--undefined=videoModeMarker)
endif()
