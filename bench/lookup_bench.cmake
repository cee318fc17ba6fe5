# lookup_bench and process_bench read a generated executable of 200 000 small
# functions through the example ELF reader, so they need both. Compiling the
# subject takes a while, so neither is part of the default build:
#   cmake --build build/release --target lookup_bench process_bench
set(subject_functions 200000)
set(subject_files 40)
foreach(bench IN ITEMS lookup_bench process_bench)
  if(TARGET ${bench})
    set_target_properties(${bench} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
endforeach()
if(TARGET lookup_bench AND TARGET qzofr_elf)
  set(subject_dir ${CMAKE_CURRENT_BINARY_DIR}/lookup_subject)
  set(subject_sources "")
  math(EXPR last_subject_file "${subject_files} - 1")
  foreach(f RANGE ${last_subject_file})
    list(APPEND subject_sources ${subject_dir}/subject_${f}.cpp)
  endforeach()
  add_custom_command(
    OUTPUT ${subject_sources}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${subject_dir}
    COMMAND ${CMAKE_COMMAND} -DOUT=${subject_dir} -DCOUNT=${subject_functions} -DFILES=${subject_files}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/lookup_subject/generate.cmake
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/lookup_subject/generate.cmake
    COMMENT "Generating the look-up benchmark's ${subject_functions} functions"
    VERBATIM)
  add_executable(lookup_bench_subject EXCLUDE_FROM_ALL ${subject_sources})
  # Its own flags: optimised like ordinary code, without sanitizers.
  set_source_files_properties(${subject_sources} PROPERTIES COMPILE_OPTIONS "-O1")
  target_compile_options(lookup_bench_subject PRIVATE -w)
  add_dependencies(lookup_bench lookup_bench_subject qzofr_elf)
  target_compile_definitions(lookup_bench PRIVATE
    LOOKUP_BENCH_SUBJECT="$<TARGET_FILE:lookup_bench_subject>"
    LOOKUP_BENCH_PLUGIN_DIR="${CMAKE_BINARY_DIR}/plugins")
  if(TARGET process_bench AND TARGET ofs-inspect)
    # The bare peer of the whole-process rows, started afresh like ours.
    add_executable(bare_symtab EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/tools/bare_symtab.cpp)
    # The host of the read + first look-up row runs beside ofs-inspect, where
    # the library and the example plug-in are staged.
    add_executable(first_lookup EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/tools/first_lookup.cpp)
    target_link_libraries(first_lookup PRIVATE qzofr11)
    set_target_properties(first_lookup PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/inspect
      BUILD_RPATH "$ORIGIN")
    add_dependencies(first_lookup ofs_inspect_staging)
    add_dependencies(process_bench lookup_bench_subject ofs-inspect bare_symtab first_lookup)
    target_compile_definitions(process_bench PRIVATE
      PROCESS_BENCH_SUBJECT="$<TARGET_FILE:lookup_bench_subject>"
      PROCESS_BENCH_FUNCTIONS=${subject_functions}
      PROCESS_BENCH_INSPECT="$<TARGET_FILE:ofs-inspect>"
      PROCESS_BENCH_BARE="$<TARGET_FILE:bare_symtab>"
      PROCESS_BENCH_FIRST_LOOKUP="$<TARGET_FILE:first_lookup>")
  endif()
endif()
