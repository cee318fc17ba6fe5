#pragma once

#include <ofs/export.h>

#include <cstdint>

namespace ofs {

// The caller's receiver of Cofs_file_info::enumerate_file_ranges: one
// begin_ranges, a report_range per address range of a function within the
// source file, one end_ranges. The host implements it; the order of the
// three operations is part of the binary contract. The results are the
// host's to choose and the server ignores them (the plain form chosen here
// is bool). The caller owns the listener, so nothing deletes it through this
// interface and it has no virtual destructor.
class OFS_API Cofs_file_range_listener {
public:
    Cofs_file_range_listener();
    Cofs_file_range_listener(const Cofs_file_range_listener&);
    Cofs_file_range_listener& operator=(const Cofs_file_range_listener&);

    virtual bool begin_ranges() = 0;
    virtual bool report_range(std::uint32_t a, std::uint32_t b, std::uint64_t start, std::uint64_t end) = 0;
    virtual bool end_ranges() = 0;

protected:
    ~Cofs_file_range_listener() = default;
};

}  // namespace ofs
