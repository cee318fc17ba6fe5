# The IA-64 cross-check compares real "_Z" names: a C++ file of many kinds of
# declarations is compiled by the build's compiler into an object file in the
# build tree, and its symbol list (nm -P) is what the test reads.
find_program(OFS_NM NAMES nm ${CMAKE_NM})
if(OFS_NM AND TARGET ofs_demangle_tests)
  set(corpus_source ${CMAKE_CURRENT_LIST_DIR}/ia64_corpus_names.cc)
  set(corpus_object ${CMAKE_CURRENT_BINARY_DIR}/ia64_corpus_names.o)
  set(corpus_names ${CMAKE_CURRENT_BINARY_DIR}/ia64_corpus_names.txt)
  add_custom_command(
    OUTPUT ${corpus_names}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++17 -O0 -w -c ${corpus_source} -o ${corpus_object}
    COMMAND sh -c "\"$0\" -P \"$1\" > \"$2\"" ${OFS_NM} ${corpus_object} ${corpus_names}
    DEPENDS ${corpus_source}
    COMMENT "Listing the names of the IA-64 cross-check corpus"
    VERBATIM)
  add_custom_target(ofs_ia64_corpus DEPENDS ${corpus_names})
  add_dependencies(ofs_demangle_tests ofs_ia64_corpus)
  target_compile_definitions(ofs_demangle_tests PRIVATE OFS_IA64_CORPUS_NAMES="${corpus_names}")
endif()
