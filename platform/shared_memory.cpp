#include "platform/shared_memory.h"

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/permissions.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>

namespace ofs_platform {

namespace bip = boost::interprocess;

namespace {

class segment_view final : public mapped_view {
public:
    segment_view(const bip::shared_memory_object& source, bip::mode_t mode, std::uint64_t offset, std::uint64_t size)
        : m_region(source, mode, static_cast<bip::offset_t>(offset), static_cast<std::size_t>(size)) {}
    unsigned char* address() const override { return static_cast<unsigned char*>(m_region.get_address()); }
    std::uint64_t size() const override { return m_region.get_size(); }

private:
    bip::mapped_region m_region;
};

}  // namespace

struct shared_segment::state {
    explicit state(const std::string& name)
        : segment(bip::create_only, name.c_str(), bip::read_write, bip::permissions(0600)) {}
    bip::shared_memory_object segment;
};

void shared_segment::remove(const std::string& name) { bip::shared_memory_object::remove(name.c_str()); }

bool shared_segment::exists(const std::string& name) {
    try {
        bip::shared_memory_object probe(bip::open_only, name.c_str(), bip::read_only);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

shared_segment::shared_segment(const std::string& name) : m_state(new state(name)), m_name(name) {
    // The process umask may have narrowed the mode further; never widen it.
    ::fchmod(m_state->segment.get_mapping_handle().handle, 0600);
}

shared_segment::~shared_segment() = default;

void shared_segment::reserve(std::uint64_t size) {
    m_state->segment.truncate(static_cast<bip::offset_t>(size));
    if (size != 0) {
        const int rc = ::posix_fallocate(m_state->segment.get_mapping_handle().handle, 0, static_cast<off_t>(size));
        if (rc != 0) throw std::runtime_error(std::string("cannot reserve shared memory: ") + std::strerror(rc));
    }
    m_size = size;
}

std::unique_ptr<mapped_view> shared_segment::map(std::uint64_t offset, std::uint64_t size, bool writable) const {
    if (size == 0 || offset > m_size || size > m_size - offset)
        throw std::runtime_error("range lies outside the shared memory segment");
    return std::unique_ptr<mapped_view>(
        new segment_view(m_state->segment, writable ? bip::read_write : bip::read_only, offset, size));
}

}  // namespace ofs_platform
