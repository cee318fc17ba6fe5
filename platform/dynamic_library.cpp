/*
 * Wraps the dynamic loader and directory reading so a library can be located and then loaded. A
 * module's path is cut to its directory, that directory is listed by pattern, and a chosen path is
 * opened and asked for symbols. Loader failures come back as null, empty or non-zero results.
 */
#include "platform/dynamic_library.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fnmatch.h>

#include <algorithm>

namespace ofs_platform {

std::string module_path_of(const void* address_inside) {
    Dl_info info{};
    if (dladdr(address_inside, &info) == 0 || info.dli_fname == nullptr) return std::string();
    return info.dli_fname;
}

std::string directory_of(const std::string& module_path) {
    const std::size_t slash = module_path.rfind('/');
    // Keeping the slash lets a file name be appended directly: "/opt/a/b.so" gives "/opt/a/".
    return slash == std::string::npos ? std::string() : module_path.substr(0, slash + 1);
}

std::vector<std::string> list_matching(const std::string& directory, const char* pattern) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        if (fnmatch(pattern, entry->d_name, 0) == 0) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    // readdir promises no order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

void* library_open(const std::string& path) {
    // A bare name would make the loader search its library path; the
    // candidate was found in the current directory, so load it from there.
    const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes unresolved functions fail here, not at their first call.
    return dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* library_symbol(void* handle, const char* name) { return dlsym(handle, name); }

int library_close(void* handle) { return dlclose(handle); }

std::string library_last_error() {
    // dlerror clears the error it reports, so a second call gives empty text.
    const char* text = dlerror();
    return text ? std::string(text) : std::string();
}

}  // namespace ofs_platform
