# ofs-inspect --version answers the version of the package it is built in.
target_compile_definitions(ofs_examples_tests PRIVATE OFS_TEST_PROJECT_VERSION="${PROJECT_VERSION}")

# libFuzzer target of the example ELF reader on the real read path, built
# only by the fuzz stage. The server is linked in and exported from the fuzz
# program, and a copy of the example plug-in beside it binds to that server,
# so the trial finds it as "qzofr_elf.dll" in the program's directory (the
# directory of the code that holds the server).
if(OFS_FUZZ)
  set(ofs_elf_fuzz_dir ${CMAKE_BINARY_DIR}/elf-fuzz)
  ofs_add_fuzz_target(ofs_elf_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/elf_fuzz.cpp LIBRARIES ${CMAKE_DL_LIBS})
  set_target_properties(ofs_elf_fuzz PROPERTIES ENABLE_EXPORTS ON RUNTIME_OUTPUT_DIRECTORY ${ofs_elf_fuzz_dir})
  add_library(ofs_elf_fuzz_reader MODULE ${CMAKE_SOURCE_DIR}/examples/elf_reader/elf_reader.cpp)
  target_include_directories(ofs_elf_fuzz_reader PRIVATE ${CMAKE_SOURCE_DIR}/include)
  set_target_properties(ofs_elf_fuzz_reader PROPERTIES PREFIX "" SUFFIX ".dll" OUTPUT_NAME qzofr_elf
    LIBRARY_OUTPUT_DIRECTORY ${ofs_elf_fuzz_dir} CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  add_dependencies(ofs_elf_fuzz ofs_elf_fuzz_reader)
endif()
