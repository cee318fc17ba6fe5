// String routines on file paths: the archive member notation ("archive!member")
// and the normalisation and comparison of source paths recorded in debug
// information, which mostly come from hosts with '\\' separators.
#pragma once

#include <string>

namespace ofs {

struct archive_member_path {
    std::string file_path;    // for a member: the archive's path
    std::string member_name;  // empty for a plain file
};

archive_member_path parse_archive_member_path(const char* text);
archive_member_path split_archive_member_path(const std::string& text);
std::string join_archive_member_path(const archive_member_path& path);
// Members equal byte for byte and both paths name the same existing file.
// Throws boost::filesystem::filesystem_error when neither path exists.
bool paths_equivalent(const archive_member_path& a, const archive_member_path& b);

void strip_current_dir_prefix(std::string& path);
void remove_dot_components(std::string& path);
void resolve_dot_dot_components(std::string& path);
std::string unify_path_separators(std::string path, bool to_slash);
bool compare_path_suffix(const std::string& a, const std::string& b);
bool compare_paths(const std::string& a, const std::string& b);
std::string make_full_path(const char* file, const char* directory);

}  // namespace ofs
