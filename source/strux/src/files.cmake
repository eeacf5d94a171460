# Game data access: group files and search paths, zip archives with our inflate, the memory cache, the script tokenizer.
list(APPEND strux_resources_sources
  ${CMAKE_CURRENT_LIST_DIR}/cache1d.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inflate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scriptfile.cpp
)
