# Test support of every audio test: the capture device in the driver table, synthetic sounds, WAV files and the
# measuring tools (numpy through measure.py, sox).
thornvel_library(audio_test_capture
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture.cpp
  DEPS audio_mixer
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}
)
foreach(form IN LISTS THORNVEL_FORMS)
  thornvel_form_suffix(${form} sfx)
  target_compile_definitions(audio_test_capture${sfx} PRIVATE THORNVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(THORNVEL_TSAN)
    target_compile_options(audio_test_capture${sfx} PRIVATE -fsanitize=thread)
  endif()
endforeach()
