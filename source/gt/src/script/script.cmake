# CON scripting: the compiler of the game scripts and the virtual machine that runs them.
thornvel_library(gt_script
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/conscript.cpp
    ${CMAKE_CURRENT_LIST_DIR}/contokens.cpp
    ${CMAKE_CURRENT_LIST_DIR}/conparse.cpp
    ${CMAKE_CURRENT_LIST_DIR}/concompile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convmactor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convmcond.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convmcmd.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}
  DEPS strux_files strux_console strux_collision strux_world gt_shell gt_sound gt_screens gt_player gt_actors gt_net
)
# The VM calls the actor, player and sound libraries, which call back into the game's other libraries: the cycle
# needs a third pass of the linker.
foreach(form IN LISTS THORNVEL_FORMS)
  thornvel_form_suffix(${form} sfx)
  set_property(TARGET gt_script${sfx} PROPERTY LINK_INTERFACE_MULTIPLICITY 3)
endforeach()
