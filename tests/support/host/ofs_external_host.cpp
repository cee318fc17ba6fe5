// A host program of the external interface for end-to-end tests: it includes
// only <ofs_external/ofs_external.h>, links the server library and is run
// from a staging directory that holds the library and the reader plug-ins a
// test chose. It opens one file twice through GetOFSObjectFile, walks its
// blocks and finds the subprogram at each address of a queries file (one hex
// address a line), printing one record a line:
//   OPEN|<version>|<error code>|<1 when both opens gave one object>
//   SECTION|<index>|<name>|<run address>|<size>|<code 0/1>
//   LOAD|<index>|<name>
//   FN|<address>|<name>|<file name>
// Arguments: <file> <queries file>
#include <ofs_external/ofs_external.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

void print_blocks(const char* tag, ofs_external::ISymbolFileDataBlocks* blocks, bool details) {
    for (std::size_t i = 0; i < blocks->get_num_blocks(); ++i) {
        ofs_external::ISymbolFileDataBlock* b = blocks->get_block(i);
        std::printf("%s|%" PRIu64 "|%s", tag, b->get_index(), b->get_name());
        if (details)
            std::printf("|%" PRIx64 "|%" PRIx64 "|%d", b->get_run_address().get_value(), b->get_size(),
                        b->is_code() ? 1 : 0);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    ofs_external::IObjectFile* object = GetOFSObjectFile(argv[1], false, false, nullptr, nullptr);
    if (object == nullptr) return 1;
    object->add_ref();
    const bool shared = GetOFSObjectFile(argv[1], false, false, nullptr, nullptr) == object;
    const char* message = nullptr;
    const int code = static_cast<int>(object->get_object_file_server()->get_ofs_error_msg(message));
    std::printf("OPEN|%d|%d|%d\n", GetOFSAPIVersionNumber(), code, shared ? 1 : 0);

    print_blocks("SECTION", object->get_section_blocks(), true);
    print_blocks("LOAD", object->get_load_section_blocks(), false);

    ofs_external::ISubPrograms* programs = object->get_symbol_package()->get_sub_programs();
    std::ifstream queries(argv[2]);
    for (std::string line; std::getline(queries, line);) {
        if (line.empty()) continue;
        const std::uint64_t address = std::stoull(line, nullptr, 16);
        ofs_external::ISubProgram* program = programs->find_sub_program(address);
        if (program == nullptr) {
            std::printf("FN|%" PRIx64 "|(null)|(null)\n", address);
            continue;
        }
        program->add_ref();
        std::printf("FN|%" PRIx64 "|%s|%s\n", address, program->get_name(), program->get_file_name());
        program->release();
    }
    object->release();
    return 0;
}
