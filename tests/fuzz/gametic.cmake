# The game's tic loop over fuzzed maps, entered with the GT sample set's own script.
thornvel_fuzzer(fuzz_gametic SOURCES ${CMAKE_CURRENT_LIST_DIR}/gametic_fuzz.cpp DEPS gt_actors gt_net
                LIBS thornvel_datawriter)
if(TARGET fuzz_gametic)
  # The game's own ends of a level it refuses come back to the target (Game_Exit (const char *)).
  target_link_options(fuzz_gametic PRIVATE -Wl,--undefined=videoModeMarker -Wl,--wrap=_Z9Game_ExitPKc)
endif()
