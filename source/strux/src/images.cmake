# Tiles, palettes with shade and blend tables, picture decoders and screenshots.
list(APPEND strux_resources_sources
  ${CMAKE_CURRENT_LIST_DIR}/picture.cpp
)
