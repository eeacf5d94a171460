# Our PNG and JPEG decoders against libpng and libjpeg-turbo (linked only here), and nearest-colour searches.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
add_executable(images_bench ${CMAKE_CURRENT_LIST_DIR}/images_bench.cpp ${PROJECT_SOURCE_DIR}/tests/support/nullplatform.cpp)
target_link_libraries(images_bench PRIVATE strux_resources strux_world benchmark::benchmark PNG::PNG JPEG::JPEG)
