# The emulated OPL3 chip (thornvel's form only, like the library).
if("sw" IN_LIST THORNVEL_FORMS)
  block(SCOPE_FOR VARIABLES)
    set(THORNVEL_FORMS sw)
    thornvel_test(audio_opl3_tests
      SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/opl3_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/opl3_tone_test.cpp
      DEPS audio_opl3
      LIBS PkgConfig::XXHASH
    )
  endblock()
endif()
