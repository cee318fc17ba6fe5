# libFuzzer target of the type package, built only by the fuzz stage (the
# shared clang build of scripts/fuzz-build.sh with -DOFS_TYPES_FUZZ=ON and
# coverage instrumentation). Its reader is part of the program.
if(OFS_TYPES_FUZZ)
  add_executable(ofs_types_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/types_fuzz.cpp)
  target_include_directories(ofs_types_fuzz PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(ofs_types_fuzz PRIVATE ofs_static)
  target_link_options(ofs_types_fuzz PRIVATE -fsanitize=fuzzer)
endif()
