# libFuzzer target of the special-section tables (".cinit", page and section
# information), built only by the fuzz stage.
if(OFS_FUZZ)
  ofs_add_fuzz_target(ofs_special_sections_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/special_sections_fuzz.cpp)
endif()
