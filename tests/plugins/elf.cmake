# The ELF fixture reader: section headers and .symtab symbols of ELF64
# little-endian files, for end-to-end tests and benchmarks on real compiler
# output. A test fixture, not part of the installed library.
ofs_add_test_plugin(elf SOURCES ${CMAKE_CURRENT_LIST_DIR}/elf_reader.cpp)
