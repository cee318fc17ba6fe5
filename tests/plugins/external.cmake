# Fixture readers for the external object-file tests: one that counts the
# reads the server begins (and reads only its own simple files), one whose
# functions get their source file names from get_func_details.
ofs_add_test_plugin(tally SOURCES ${CMAKE_CURRENT_LIST_DIR}/tally_reader.cpp)
ofs_add_test_plugin(rename SOURCES ${CMAKE_CURRENT_LIST_DIR}/rename_reader.cpp)
