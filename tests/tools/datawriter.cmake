thornvel_test(datawriter_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/datawriter_test.cpp
  DEPS strux_images
  LIBS thornvel_datawriter
)
if(THORNVEL_TESTS)
  foreach(form IN LISTS THORNVEL_FORMS)
    thornvel_form_suffix(${form} sfx)
    add_dependencies(datawriter_tests${sfx} thornvel-mkdata)
    # The sample sets' glyphs come from the engine's built-in font tables, after the writer on the link line.
    target_link_libraries(datawriter_tests${sfx} PRIVATE strux_render2d${sfx})
  endforeach()
endif()
