#include "staged_library.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace ofs_test {

namespace {

void* open_or_throw(const std::string& path) {
    // RTLD_NOW makes an unresolved function fail here, not in the middle of a test.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw std::runtime_error("dlopen " + path + ": " + dlerror());
    return handle;
}

template <class Function>
Function symbol_or_throw(void* handle, const char* name) {
    void* address = dlsym(handle, name);
    if (address == nullptr) throw std::runtime_error(std::string("dlsym ") + name);
    return reinterpret_cast<Function>(address);
}

}  // namespace

StagedLibrary& StagedLibrary::get() {
    static StagedLibrary library({"elf", "rename", "script", "tally"});
    return library;
}

StagedLibrary& StagedLibrary::elf_only() {
    static StagedLibrary library({"elf"});
    return library;
}

StagedLibrary::StagedLibrary(const std::vector<std::string>& readers) : m_staging(readers) {
    void* library = open_or_throw(m_staging.dir() + "/libqzofr11.so");
    m_open = symbol_or_throw<OpenFunction>(library, "GetOFSObjectFile");
    m_reserved = symbol_or_throw<OpenFunction>(library, "GetReservedOFSObjectFile");
    m_version = symbol_or_throw<int (*)()>(library, "GetOFSAPIVersionNumber");
    if (std::find(readers.begin(), readers.end(), "tally") == readers.end()) return;
    // Kept loaded, so that its count survives the servers that unload it.
    void* tally = open_or_throw(m_staging.dir() + "/qzofr_tally.dll");
    m_reads = symbol_or_throw<unsigned long (*)()>(tally, "ofs_tally_reads");
}

std::string StagedLibrary::write_file(const std::string& name, const std::string& contents) const {
    // Atomic, so that two threads cannot get the same prefix: unit.o becomes 0_unit.o, then
    // 1_unit.o.
    static std::atomic<unsigned> next{0};
    return m_staging.write_file(std::to_string(next.fetch_add(1)) + "_" + name, contents);
}

}  // namespace ofs_test
