# A test program of its own for the memory a read costs: it replaces the
# global allocation functions to record the peak, which must not change how
# the rest of the file-access tests allocate.
add_executable(ofs_fileio_memory_tests ${CMAKE_CURRENT_LIST_DIR}/memory/zip_memory_test.cpp)
target_link_libraries(ofs_fileio_memory_tests PRIVATE ofs_test_support GTest::gtest_main)
target_include_directories(ofs_fileio_memory_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(ofs_fileio_memory_tests ofs_test_fixtures)
gtest_discover_tests(ofs_fileio_memory_tests DISCOVERY_TIMEOUT 120
  PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# The fixture reader of the file-access tests that run servers on several
# threads at once.
ofs_add_test_plugin(checksum SOURCES ${CMAKE_CURRENT_LIST_DIR}/plugins/checksum_reader.cpp)
target_include_directories(qzofr_checksum PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(ofs_fileio_tests qzofr_checksum)

# libFuzzer targets of the ar and ZIP paths, built only by the fuzz stage.
if(OFS_FUZZ)
  foreach(kind ar zip)
    ofs_add_fuzz_target(ofs_${kind}_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/${kind}_fuzz.cpp)
  endforeach()
endif()
