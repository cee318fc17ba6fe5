/*
 * Splits and joins "archive!member" names, and rewrites and compares file paths as text. Only
 * paths_equivalent asks the file system; the rest work on characters alone, so a path need not
 * exist on this machine. resolve_dot_dot_components takes whatever precedes a ".." for a directory
 * name, so remove_dot_components has to run before it, or a "." would be cancelled in place of the
 * directory.
 */
#include "fileio/path_utils.h"

#include <boost/filesystem/operations.hpp>

#include <strings.h>

#include <cstring>

namespace ofs {

archive_member_path parse_archive_member_path(const char* text) {
    return split_archive_member_path(text ? std::string(text) : std::string());
}

archive_member_path split_archive_member_path(const std::string& text) {
    archive_member_path result;
    // The first '!' splits and later ones stay in the member: "a.lib!b!c" gives "a.lib" and "b!c".
    const std::size_t bang = text.find('!');
    if (bang == std::string::npos) {
        result.file_path = text;
    } else {
        result.file_path = text.substr(0, bang);
        result.member_name = text.substr(bang + 1);
    }
    return result;
}

std::string join_archive_member_path(const archive_member_path& path) {
    if (path.member_name.empty()) return path.file_path;
    return path.file_path + "!" + path.member_name;
}

bool paths_equivalent(const archive_member_path& a, const archive_member_path& b) {
    // Compared first, so that differing members are answered without a disk access or its
    // exception.
    if (a.member_name != b.member_name) return false;
    return boost::filesystem::equivalent(a.file_path, b.file_path);
}

void strip_current_dir_prefix(std::string& path) {
    while (path.compare(0, 2, ".\\") == 0) path.erase(0, 2);
}

void remove_dot_components(std::string& path) {
    // A leading ".\\" has no separator before it, so the search below would miss it.
    strip_current_dir_prefix(path);
    // One separator stays and the search restarts, so "a\\.\\.\\b" becomes "a\\.\\b" and then
    // "a\\b".
    for (std::size_t pos; (pos = path.find("\\.\\")) != std::string::npos;) path.replace(pos, 3, "\\");
}

void resolve_dot_dot_components(std::string& path) {
    static const std::string dot_dot = "\\..\\";
    std::size_t found = path.find(dot_dot);
    while (found != std::string::npos) {
        // At found == 0, found - 1 would wrap and rfind would search the whole path.
        const std::size_t last_sep = found == 0 ? std::string::npos : path.rfind('\\', found - 1);
        const std::size_t component = last_sep == std::string::npos ? 0 : last_sep + 1;
        if (path.compare(component, 3, "..\\") == 0) {
            // A leading ".." has nothing before it to cancel.
            found = path.find(dot_dot, found + 1);
            continue;
        }
        path.erase(component, found + dot_dot.size() - component);
        // Search again from the separator that ended the previous component,
        // so that "a\\b\\..\\..\\c" cancels both components.
        found = path.find(dot_dot, component == 0 ? 0 : component - 1);
    }
}

std::string unify_path_separators(std::string path, bool to_slash) {
    // On hosts with '/' separators a '\\' may be part of a file name, so such paths stay
    // untouched.
    if (!path.empty() && path[0] == '/') return path;
    const char from = to_slash ? '\\' : '/';
    const char to = to_slash ? '/' : '\\';
    for (char& c : path)
        if (c == from) c = to;
    return path;
}

bool compare_path_suffix(const std::string& a, const std::string& b) {
    // Only the tail of the longer path is compared, ignoring case: "src/a.c" matches
    // "C:/proj/SRC/A.C".
    const std::string& shorter = a.size() <= b.size() ? a : b;
    const std::string& longer = a.size() <= b.size() ? b : a;
    return strcasecmp(shorter.c_str(), longer.c_str() + (longer.size() - shorter.size())) == 0;
}

bool compare_paths(const std::string& a, const std::string& b) {
    const std::string A = unify_path_separators(a, true);
    const std::string B = unify_path_separators(b, true);
    if (compare_path_suffix(A, B)) return true;
    std::string copy_a = A, copy_b = B;
    remove_dot_components(copy_a);
    resolve_dot_dot_components(copy_a);
    remove_dot_components(copy_b);
    resolve_dot_dot_components(copy_b);
    return compare_path_suffix(copy_b, copy_a);
}

std::string make_full_path(const char* file, const char* directory) {
    if (file == nullptr) return std::string();
    const std::size_t file_length = std::strlen(file);
    // With no directory to prepend, a relative file is also returned alone, with its separators
    // converted.
    const bool absolute = directory == nullptr || *directory == '\0' ||
                          (file_length >= 2 && file[0] == '\\' && file[1] == '\\') || file[0] == '/' ||
                          (file_length >= 2 && file[1] == ':');
    if (absolute) return unify_path_separators(file, false);

    std::string dir(directory);
    const bool dir_is_unc_or_root = (dir.size() >= 2 && dir[0] == '\\' && dir[1] == '\\') || dir[0] == '/';
    if (dir_is_unc_or_root) {
        if (dir.back() != '/') dir += '/';
        return dir + file;
    }
    // "C:\\src" and "lib/a.c" give "C:\\src\\lib\\a.c".
    if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
    std::string result = dir + file;
    for (char& c : result)
        if (c == '/') c = '\\';
    return result;
}

}  // namespace ofs
