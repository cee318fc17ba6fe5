// Dynamic libraries and directory listing, the only place that calls the
// dynamic loader and reads directories.
#pragma once

#include <string>
#include <vector>

namespace ofs_platform {

// Full path of the shared object that holds the given address; empty when
// the loader cannot tell.
std::string module_path_of(const void* address_inside);

// Directory part of a module path: up to and including the last '/'; empty
// when there is none.
std::string directory_of(const std::string& module_path);

// Names (without directory) of the entries of a directory that match a shell
// pattern, sorted by byte order. An empty directory means the current one.
std::vector<std::string> list_matching(const std::string& directory, const char* pattern);

void* library_open(const std::string& path);
void* library_symbol(void* handle, const char* name);
int library_close(void* handle);
// Text of the loader's last error (empty when none).
std::string library_last_error();

}  // namespace ofs_platform
