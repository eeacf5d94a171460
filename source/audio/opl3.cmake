# The emulated OPL3 chip: only thornvel plays FM music, so only its form is built.
if("sw" IN_LIST THORNVEL_FORMS)
  block(SCOPE_FOR VARIABLES)
    set(THORNVEL_FORMS sw)
    thornvel_library(audio_opl3 SOURCES ${CMAKE_CURRENT_LIST_DIR}/opl3.cpp)
  endblock()
endif()
