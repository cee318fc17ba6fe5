// libFuzzer target for the ar archive path: the input is written as an
// archive, opened with the library reader, its symbol and member tables
// walked, and members handed to servers by name and by header offset (no
// reader plug-in is found, so each server reads the member's bytes and
// stops at the trial).
#include "fuzz_input.h"
#include <ofs/library_reader.h>
#include <ofs/object_file_server.h>

#include <algorithm>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = ofs_fuzz::write_input(".a", data, size);
    if (path.empty()) return 0;
    ofs::Cofs_library_reader reader;
    if (reader.open_library_file(path.c_str()) != ofs::ofslib_ok) return 0;
    const int symbols = reader.get_num_symbols();
    reader.get_sym_name(-1);
    reader.get_sym_name(symbols);
    reader.get_sym_value(symbols);
    for (int i = 0; i < std::min(symbols, 64); ++i) {
        const char* name = reader.get_sym_name(i);
        reader.get_sym_value(i);
        if (name != nullptr) reader.find_symbol(std::string(name).c_str());
    }
    const int members = reader.get_num_obj_files();
    reader.get_obj_file_name(members);
    for (int i = 0; i < std::min(members, 4); ++i) {
        const char* name = reader.get_obj_file_name(i);
        if (name == nullptr) continue;
        const std::string copy(name);
        ofs::Cobject_file_server server;
        reader.get_ofs_by_obj_filename(copy.c_str(), &server);
    }
    for (int i = 0; i < std::min(symbols, 4); ++i) {
        ofs::Cobject_file_server server;
        const char* name = nullptr;
        reader.get_ofs_at_offset(reader.get_sym_value(i), &server, name);
    }
    return 0;
}
