# A test program of its own for the memory a read costs: it replaces the
# global allocation functions to record the peak, which must not change how
# the rest of the file-access tests allocate.
add_executable(ofs_fileio_memory_tests ${CMAKE_CURRENT_LIST_DIR}/memory/zip_memory_test.cpp)
target_link_libraries(ofs_fileio_memory_tests PRIVATE ofs_test_support GTest::gtest_main)
target_include_directories(ofs_fileio_memory_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(ofs_fileio_memory_tests ofs_test_fixtures)
gtest_discover_tests(ofs_fileio_memory_tests DISCOVERY_TIMEOUT 120
  PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
