# lookup_bench reads a generated executable of 50 000 small functions through
# the ELF fixture reader (built with the tests), so it needs both. Compiling
# the subject takes a while, so neither is part of the default build:
#   cmake --build build/release --target lookup_bench
if(TARGET lookup_bench AND NOT TARGET qzofr_elf)
  set_target_properties(lookup_bench PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()
if(TARGET lookup_bench AND TARGET qzofr_elf)
  set_target_properties(lookup_bench PROPERTIES EXCLUDE_FROM_ALL TRUE)
  set(subject_dir ${CMAKE_CURRENT_BINARY_DIR}/lookup_subject)
  set(subject_sources "")
  foreach(f RANGE 9)
    list(APPEND subject_sources ${subject_dir}/subject_${f}.cpp)
  endforeach()
  add_custom_command(
    OUTPUT ${subject_sources}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${subject_dir}
    COMMAND ${CMAKE_COMMAND} -DOUT=${subject_dir} -DCOUNT=50000 -DFILES=10
            -P ${CMAKE_CURRENT_SOURCE_DIR}/lookup_subject/generate.cmake
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/lookup_subject/generate.cmake
    COMMENT "Generating the look-up benchmark's 50 000 functions"
    VERBATIM)
  add_executable(lookup_bench_subject EXCLUDE_FROM_ALL ${subject_sources})
  # Its own flags: optimised like ordinary code, without sanitizers.
  set_source_files_properties(${subject_sources} PROPERTIES COMPILE_OPTIONS "-O1")
  target_compile_options(lookup_bench_subject PRIVATE -w)
  add_dependencies(lookup_bench lookup_bench_subject qzofr_elf)
  target_compile_definitions(lookup_bench PRIVATE
    LOOKUP_BENCH_SUBJECT="$<TARGET_FILE:lookup_bench_subject>"
    LOOKUP_BENCH_PLUGIN_DIR="${CMAKE_BINARY_DIR}/plugins")
endif()
