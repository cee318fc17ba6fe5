#pragma once

#include <ofs/export.h>

#include <cstdint>

namespace ofs {

// What a reader plug-in receives as its options object. Slot order fixed.
class OFS_API Cofs_target_reader_options {
public:
    Cofs_target_reader_options();
    Cofs_target_reader_options(const Cofs_target_reader_options&);
    Cofs_target_reader_options& operator=(const Cofs_target_reader_options&);
    virtual ~Cofs_target_reader_options();
    virtual void add_option(std::uint32_t id, std::uint64_t value) = 0;
};

}  // namespace ofs
