#include "platform/file_mapping.h"

#include <boost/interprocess/file_mapping.hpp>
#include <boost/interprocess/mapped_region.hpp>

#include <stdexcept>
#include <sys/stat.h>

namespace ofs_platform {

namespace bip = boost::interprocess;

mapped_view::~mapped_view() = default;

namespace {

class region_view final : public mapped_view {
public:
    template <class Source>
    region_view(const Source& source, bip::mode_t mode, std::uint64_t offset, std::uint64_t size)
        : m_region(source, mode, static_cast<bip::offset_t>(offset), static_cast<std::size_t>(size)) {}
    unsigned char* address() const override { return static_cast<unsigned char*>(m_region.get_address()); }
    std::uint64_t size() const override { return m_region.get_size(); }

private:
    bip::mapped_region m_region;
};

}  // namespace

struct read_only_file::state {
    explicit state(const std::string& path) : mapping(path.c_str(), bip::read_only) {}
    bip::file_mapping mapping;
};

read_only_file::read_only_file(const std::string& path) : m_state(new state(path)) {}
read_only_file::~read_only_file() = default;

std::uint64_t read_only_file::current_size() const {
    struct stat info;
    if (::fstat(m_state->mapping.get_mapping_handle().handle, &info) != 0)
        throw std::runtime_error("cannot determine the size of the mapped file");
    return static_cast<std::uint64_t>(info.st_size);
}

std::unique_ptr<mapped_view> read_only_file::map(std::uint64_t offset, std::uint64_t size) const {
    // The file may have shrunk since it was opened; a view past its end would
    // raise SIGBUS when read, so the end is checked against the file as it is.
    const std::uint64_t end = current_size();
    if (size == 0 || offset > end || size > end - offset)
        throw std::runtime_error("range lies outside the file");
    return std::unique_ptr<mapped_view>(new region_view(m_state->mapping, bip::read_only, offset, size));
}

}  // namespace ofs_platform
