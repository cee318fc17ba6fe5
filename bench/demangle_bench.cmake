# demangle_bench: our IA-64 decoding against the C++ runtime's demangler and,
# when llvm-14-dev is installed, LLVM's itaniumDemangle (benchmark only; the
# library never links it). The corpus is the unique "_Z" names exported by
# two large system libraries, listed at build time.
if(TARGET demangle_bench)
  find_library(OFS_LLVM_DEMANGLE_LIB NAMES LLVMDemangle PATHS /usr/lib/llvm-14/lib NO_DEFAULT_PATH)
  set(OFS_LLVM_INCLUDE_DIR /usr/lib/llvm-14/include)
  if(OFS_LLVM_DEMANGLE_LIB AND EXISTS ${OFS_LLVM_INCLUDE_DIR}/llvm/Demangle/Demangle.h)
    target_include_directories(demangle_bench SYSTEM PRIVATE ${OFS_LLVM_INCLUDE_DIR})
    target_link_libraries(demangle_bench PRIVATE ${OFS_LLVM_DEMANGLE_LIB})
    target_compile_definitions(demangle_bench PRIVATE OFS_BENCH_WITH_LLVM=1)
  endif()

  find_program(OFS_BENCH_NM NAMES nm ${CMAKE_NM})
  set(corpus_libs "")
  foreach(lib libLLVM-14.so.1 libstdc++.so.6)
    find_file(lib_path_${lib} NAMES ${lib} PATHS /usr/lib/x86_64-linux-gnu /usr/lib/llvm-14/lib NO_DEFAULT_PATH)
    if(lib_path_${lib})
      list(APPEND corpus_libs ${lib_path_${lib}})
    endif()
  endforeach()
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/demangle_corpus.txt)
  if(OFS_BENCH_NM AND corpus_libs)
    add_custom_command(
      OUTPUT ${corpus}
      COMMAND sh -c "\"$0\" -D --defined-only \"$@\" > ${corpus}" ${OFS_BENCH_NM} ${corpus_libs}
      DEPENDS ${corpus_libs}
      COMMENT "Listing the exported names of the demangling benchmark corpus"
      VERBATIM)
    add_custom_target(ofs_demangle_corpus DEPENDS ${corpus})
    add_dependencies(demangle_bench ofs_demangle_corpus)
  endif()
  target_compile_definitions(demangle_bench PRIVATE OFS_BENCH_DEMANGLE_CORPUS="${corpus}")
endif()
