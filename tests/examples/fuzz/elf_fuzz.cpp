// libFuzzer target of the example ELF reader on the real read path: the
// input is written as a file and read by a server whose plug-in trial finds
// the example reader beside the library (the binary runs from the staging
// directory of ofs-inspect). An accepted file is then asked what a debugger
// asks: every section and load section, every symbol by position and by
// name, the functions at addresses taken from the input, their demangled
// names, and the symbols again after the cache let them go.
//
// The input's first byte chooses how the file's bytes are held: below 0x40
// they are read in pages (the reader's tables then lie in the two windows a
// paged reader keeps), else as one buffer.
#include "fileio/fuzz/fuzz_input.h"

#include <ofs/ofs.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::uint64_t word_at(const std::uint8_t* data, std::size_t size, std::size_t at) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8 && at + i < size; ++i) v |= std::uint64_t(data[at + i]) << (8 * i);
    return v;
}

void ask(ofs::Cofs_file_info& info, const std::uint8_t* data, std::size_t size) {
    for (std::uint32_t i = 0, n = std::min(info.get_num_sections(), 512u); i <= n; ++i)
        if (ofs::Cofs_section_info* s = info.get_section(i)) (void)s->get_name(), (void)s->get_size();
    for (std::uint32_t i = 0, n = std::min(info.get_num_load_sections(), 64u); i <= n; ++i)
        if (ofs::Cofs_section_info* s = info.get_load_section(i)) (void)s->get_name();
    ofs::Cofs_symbol_lookup* lookup = info.get_symbol_lookup();
    const std::uint32_t symbols = std::min(info.get_num_symbols(), 2048u);
    for (std::uint32_t i = 0; i <= symbols; ++i) {
        const ofs::ofs_sym sym = info.get_sym(i);
        if (sym == 0) continue;
        const ofs::Cofs_string name = info.get_sym_name(sym);
        Debugger::Address low, high;
        info.get_sym_location_range(sym, 0, low, high);
        (void)info.get_sym_address(sym);
        if (name.c_str() == nullptr) continue;
        const std::string text = name.c_str();
        info.find_name_index(text.c_str());
        if (lookup != nullptr) {
            std::string demangled;
            lookup->get_demangled_name(demangled, text, true);
            std::uint32_t ignored = 0;
            lookup->find_function_by_name(text, ignored);
            lookup->find_function(low);
            lookup->find_function(high);
        }
    }
    if (lookup == nullptr) return;
    // Addresses of the input's own words: the section and symbol fields.
    for (std::size_t at = 0; at + 8 <= size && at < 4096; at += 8) lookup->find_function(word_at(data, size, at));
    lookup->find_function(0);
    lookup->find_function(~std::uint64_t(0));
}

}  // namespace

// Each server loads the plug-in and lets it go again; the fuzzer keeps
// reading the coverage counters of every module it saw, so the plug-in is
// held loaded here for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 0;
    std::string path(self, static_cast<std::size_t>(length));
    path = path.substr(0, path.rfind('/') + 1) + "qzofr_elf.dll";
    if (::dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE) == nullptr) {
        std::fprintf(stderr, "elf fuzz: cannot load %s: %s\n", path.c_str(), ::dlerror());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool paged = data[0] < 0x40;
    const std::string path = ofs_fuzz::write_input(".elf", data + 1, size - 1);
    if (path.empty()) return 0;
    if (paged) ::setenv("QZ_WX_OFS_USE_MEM_MAX_SIZE", "100", 1);
    {
        ofs::Cobject_file_server server;
        ofs::Cofs_file_info* info = server.read_object_file(path.c_str());
        if (paged) ::unsetenv("QZ_WX_OFS_USE_MEM_MAX_SIZE");
        const char* message = nullptr;
        server.get_ofs_error_msg(message);
        if (info != nullptr) {
            ask(*info, data, size);
            ask(*info, data, size);  // again, much of it through load_symbol
        }
    }
    return 0;
}
