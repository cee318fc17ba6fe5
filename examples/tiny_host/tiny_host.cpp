// The smallest host of the installed package, to start a debugger's use of
// the server from: it reads the file named by its first argument through the
// reader plug-ins beside the installed library and prints, one line each,
//   reader <version>
//   functions <count>
//   <name> <address in hex> <name of the function at that address>
// for every further argument, a function name ("none" when it has no
// function). Exit status 1 when the read fails, 2 without a file.
//
// Build it with the CMakeLists.txt beside it (find_package(qzofr11)), or with
// pkg-config and an rpath:
//   c++ -std=c++17 tiny_host.cpp $(pkg-config --cflags --libs qzofr11) -Wl,-rpath,<prefix>/lib
#include <ofs/ofs.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    ofs::Cobject_file_server server;
    ofs::Cofs_file_info* info = server.read_object_file(argv[1]);
    if (info == nullptr) {
        const char* text = nullptr;
        const int code = server.get_ofs_error_msg(text);
        std::fprintf(stderr, "read failed: %d %s\n", code, text ? text : "");
        return 1;
    }
    std::printf("reader %s\n", server.get_target_specific_reader_version());
    std::printf("functions %u\n", info->get_num_functions());
    ofs::Cofs_symbol_lookup* lookup = info->get_symbol_lookup();
    for (int i = 2; i < argc && lookup != nullptr; ++i) {
        std::uint32_t position = 0;
        const ofs::ofs_sym by_name = lookup->find_function_by_name(argv[i], position);
        const Debugger::Address address = by_name != 0 ? info->get_sym_address(by_name) : Debugger::Address(0);
        const ofs::ofs_sym at = by_name != 0 ? lookup->find_function(address) : 0;
        const char* found = at != 0 ? info->get_sym_name(at).c_str() : nullptr;
        std::printf("%s %llx %s\n", argv[i], static_cast<unsigned long long>(address), found ? found : "none");
    }
    return 0;
}
