// The host side of the process benchmark's read + first look-up row: a
// fresh process that reads one file through the server and its reader
// plug-ins and asks for the function at one address, which builds the
// address index, and nothing more. Usage: first_lookup FILE ADDRESS.
#include <ofs/ofs.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE ADDRESS\n", argv[0]);
        return 2;
    }
    ofs::Cobject_file_server server;
    ofs::Cofs_file_info* info = server.read_object_file(argv[1]);
    if (info == nullptr) return 1;
    ofs::Cofs_symbol_lookup* lookup = info->get_symbol_lookup();
    if (lookup == nullptr) return 1;
    const ofs::ofs_sym function = lookup->find_function(std::strtoull(argv[2], nullptr, 0));
    const char* name = function != 0 ? info->get_sym_name(function).c_str() : nullptr;
    std::printf("%s\n", name != nullptr ? name : "??");
    return 0;
}
