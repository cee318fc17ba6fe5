# libFuzzer target of the type package, built only by the fuzz stage. Its
# reader is part of the program.
if(OFS_FUZZ)
  ofs_add_fuzz_target(ofs_types_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/types_fuzz.cpp)
endif()
