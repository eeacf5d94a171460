# The emulated OPL3 chip: only thornvel plays FM music, so only its form is built.
if("sw" IN_LIST THORNVEL_FORMS)
  block(SCOPE_FOR VARIABLES)
    set(THORNVEL_FORMS sw)
    thornvel_library(audio_opl3 SOURCES ${CMAKE_CURRENT_LIST_DIR}/opl3.cpp)
  endblock()
endif()
# The ThreadSanitizer build instruments the chip for the music thread test (tools/test, build-tsan).
if(THORNVEL_TSAN AND TARGET audio_opl3)
  target_compile_options(audio_opl3 PRIVATE -fsanitize=thread)
endif()
