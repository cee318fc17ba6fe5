# A reader that replays a small text description of an object file.
ofs_add_test_plugin(script SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/plugins/script_reader.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/plugins/script_types.cpp)
