# The sample demos of a data set: thornvel-mkdemos <setdir> <kind> records qdemo001.qdm of the kind's sample level
# with its own GAME.CON, and writes demo2.dmo of the same inputs (run after thornvel-mkdata). It plays on the
# headless platform of the tests, so it exists where they do.
if(THORNVEL_TESTS OR THORNVEL_FUZZ OR THORNVEL_BENCH)
  list(GET THORNVEL_FORMS 0 demowriter_form)
  thornvel_form_suffix(${demowriter_form} demowriter_sfx)
  add_executable(thornvel-mkdemos ${CMAKE_CURRENT_LIST_DIR}/demowriter/mkdemos.cpp)
  target_link_libraries(thornvel-mkdemos PRIVATE thornvel_datawriter gt_actors${demowriter_sfx}
                        gt_net${demowriter_sfx})
  target_link_options(thornvel-mkdemos PRIVATE -Wl,--undefined=videoModeMarker)
  set_target_properties(thornvel-mkdemos PROPERTIES THORNVEL_PLATFORM test_platform${demowriter_sfx})
endif()
