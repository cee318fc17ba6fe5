# Extra pieces of the demangler's tests; each part of the demangler keeps its
# own fragment beside this file (tests/demangle/*.cmake).
file(GLOB demangle_test_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cmake)
list(REMOVE_ITEM demangle_test_fragments ${CMAKE_CURRENT_LIST_FILE})
foreach(fragment IN LISTS demangle_test_fragments)
  include(${fragment})
endforeach()

# libFuzzer target of the demangler, built only by the fuzz stage.
if(OFS_FUZZ)
  ofs_add_fuzz_target(ofs_demangle_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/demangle_fuzz.cpp)
endif()
