#include "server/plugin_loader.h"

#include "platform/dynamic_library.h"
#include "platform/log.h"

#include <ofs/error_codes.h>
#include <ofs/target_reader.h>

#include <cstring>

namespace {

// Per thread: servers on different threads load plug-ins independently.
thread_local char t_load_error[1024];

const char k_candidate_pattern[] = "qzofr_*.dll";

// Does nothing when called; its address lies in this module, which lets create_tsr_lib_finder ask
// which module that is and search its directory.
void anchor() {}

}  // namespace

TSRLibFinder::~TSRLibFinder() = default;

// The pattern is built from the member, since the parameter has been moved from, so m_directory
// must be declared before m_search_pattern. No separator is added between the two parts.
TSRLibFinderPosix::TSRLibFinderPosix(std::string directory)
    : m_directory(std::move(directory)), m_search_pattern(m_directory + k_candidate_pattern) {
    OFS_LOG(nullptr, 1, "setting target dll search path to %s ", m_search_pattern.c_str());
}

TSRLibFinderPosix::~TSRLibFinderPosix() = default;

bool TSRLibFinderPosix::get_next_candidate(std::string& name) {
    // The directory is listed on the first call and the names are kept, so libraries added later
    // are not seen by this finder.
    if (!m_search_started) {
        m_search_started = true;
        m_found = ofs_platform::list_matching(m_directory, k_candidate_pattern);
        m_next = 0;
    }
    if (m_next >= m_found.size()) {
        OFS_LOG(nullptr, 1, "No more target reader candidate  dlls left");
        return false;
    }
    name = m_found[m_next++];
    OFS_LOG(nullptr, 1, "Found target reader candidate dll : %s", name.c_str());
    return true;
}

std::unique_ptr<TSRLibFinder> create_tsr_lib_finder() {
    const std::string module = ofs_platform::module_path_of(reinterpret_cast<const void*>(&anchor));
    return create_tsr_lib_finder_in(ofs_platform::directory_of(module));
}

std::unique_ptr<TSRLibFinder> create_tsr_lib_finder_in(const std::string& directory) {
    return std::unique_ptr<TSRLibFinder>(new TSRLibFinderPosix(directory));
}

TSRLibLoader::~TSRLibLoader() = default;

TSRLibLoaderPosix::~TSRLibLoaderPosix() {
    // Must come first: it moves a library still loaded to the retired list, where close_retired
    // can reach it.
    unload();
    close_retired();
}

int TSRLibLoaderPosix::load(const std::string& path) {
    if (m_module != nullptr) return ofs::OFS_INTERNAL_ERROR_5;
    OFS_LOG(nullptr, 1, "Attempting to load library %s", path.c_str());
    OFS_DL_TRACE(2, "dlopen( \"%s\", %d )", path.c_str(), 0);
    m_module = ofs_platform::library_open(path);
    OFS_DL_TRACE(3, "dlopen( \"%s\", %d ) = %p", path.c_str(), 0, m_module);
    if (m_module == nullptr) {
        OFS_DL_TRACE(2, "dlerror()");
        const std::string text = ofs_platform::library_last_error();
        std::strncpy(t_load_error, text.c_str(), sizeof t_load_error - 1);
        t_load_error[sizeof t_load_error - 1] = '\0';
        OFS_DL_TRACE(3, "dlerror() = %s", t_load_error);
        OFS_LOG(nullptr, 5, "Failed to load library: LastError() = %s", t_load_error);
        return ofs::OFS_READER_DLL_NOT_FOUND;
    }
    OFS_LOG(nullptr, 1, "library %s loaded successfully ", path.c_str());
    return ofs::OFS_NO_ERROR;
}

int TSRLibLoaderPosix::get_reader(ofs::Cofs_target_reader_interface*& reader) {
    if (m_module == nullptr) return ofs::OFS_READER_DLL_NOT_FOUND;
    OFS_DL_TRACE(2, "dlsym( %p, \"%s\" )", m_module, OFS_READER_ENTRY_POINT);
    void* entry = ofs_platform::library_symbol(m_module, OFS_READER_ENTRY_POINT);
    OFS_DL_TRACE(3, "dlsym( %p, \"%s\" ) = %p", m_module, OFS_READER_ENTRY_POINT, entry);
    if (entry == nullptr) return ofs::OFS_READER_DLL_WRONG_INTERFACE;
    ofs::ofs_reader_init_function init = reinterpret_cast<ofs::ofs_reader_init_function>(entry);
    ofs::Cofs_target_reader_interface* object = init();
    if (object == nullptr) return ofs::OFS_READER_DLL_WRONG_INTERFACE;
    reader = object;
    return ofs::OFS_NO_ERROR;
}

// The handle is kept open so that code and objects from the library stay usable until
// close_retired, while load can already take another one.
void TSRLibLoaderPosix::unload() {
    if (m_module == nullptr) return;
    m_retired.push_back(m_module);
    m_module = nullptr;
}

void TSRLibLoaderPosix::close_retired() {
    // Closes the newest first: libraries retired as A, B, C are closed as C, B, A.
    for (auto it = m_retired.rbegin(); it != m_retired.rend(); ++it) {
        void* handle = *it;
        OFS_DL_TRACE(2, "dlclose( %p )", handle);
        const int result = ofs_platform::library_close(handle);
        OFS_DL_TRACE(3, "dlclose( %p ) = %d", handle, result);
    }
    m_retired.clear();
}

// The text of this thread's latest failed load, which a later success does not clear. The buffer
// is reused and must not be freed.
const char* tsr_last_load_error() { return t_load_error; }
