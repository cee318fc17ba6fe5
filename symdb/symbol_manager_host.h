// What the symbol manager needs from the file info around it. The file info
// fills it over itself (Cofs_file_info_impl::FileInfo_for_symbol_manager);
// tests may bring their own.
#pragma once

#include <cstdint>

#include <ofs/contract_numbers.h>

namespace Logging {
class ILoggerContext;
}

namespace ofs {

class Cofs_location;
class Cofs_section_info;
class Cofs_target_reader_interface;

// The file info's sections as the symbol manager reads them. The order of
// the two operations is the one the file-range enumeration was built on.
class Cofs_symbol_manager_file_info {
public:
    virtual bool has_no_load_sections() = 0;
    // Section index (0-based); null past the file's sections.
    virtual Cofs_section_info* get_section(std::uint32_t index) = 0;

protected:
    ~Cofs_symbol_manager_file_info() = default;
};

// The range rule of section numbers (1-based): a file with LOAD sections
// keeps the numbers above OFS_MAX_SECTION_NUMBER_WITH_LOAD_SECTIONS for them.
inline bool section_number_in_range(std::uint32_t number, bool has_no_load_sections) {
    return number >= 1 &&
           number <= (has_no_load_sections ? OFS_MAX_SECTION_NUMBER : OFS_MAX_SECTION_NUMBER_WITH_LOAD_SECTIONS);
}

class Cofs_symbol_manager_host : public Cofs_symbol_manager_file_info {
public:
    virtual ~Cofs_symbol_manager_host() = default;
    // The accepted reader, null while none is loaded.
    virtual Cofs_target_reader_interface* reader() = 0;
    // The file info's factory takes the location back (its pool keeps it, or
    // it is deleted).
    virtual void release_location(Cofs_location* location) = 0;
    // A location its caller owned alone and now gives up (a refilled
    // wrapper's): the factory may keep it for the next one it makes. A host
    // without a factory deletes it.
    virtual void recycle_location(Cofs_location* location);
    virtual const Logging::ILoggerContext* logger_context() = 0;
};

}  // namespace ofs
