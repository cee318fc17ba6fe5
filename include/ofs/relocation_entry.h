#pragma once

#include <ofs/export.h>

#include <debugger/address.h>

#include <cstdint>

namespace ofs {

class Cobject_file_server;

// Values are chosen by the reader plug-ins and passed through unchanged.
enum ofs_reloc_kind : std::int32_t {
    OFS_RELOC_KIND_NONE = 0,
};

// A handle to one relocation record in the server's arena. Copies share the
// record; the handle never frees it (the arena goes with the server).
class OFS_API Cofs_relocation_entry {
public:
    Cofs_relocation_entry(Debugger::Address virtual_address, unsigned index, int relocation_type, ofs_reloc_kind kind,
                          unsigned disp, int orig_symndx, Cobject_file_server* server);
    Cofs_relocation_entry(const Cofs_relocation_entry& other) = default;
    ~Cofs_relocation_entry();
    Cofs_relocation_entry& operator=(const Cofs_relocation_entry& other);

    Debugger::Address get_virtual_address() const;
    unsigned get_index() const;
    int get_relocation_type() const;
    ofs_reloc_kind get_reloc_kind() const;
    unsigned get_disp() const;
    int get_orig_symndx() const;

    void adjust_virtual_address(Debugger::Address address);
    void adjust_index(int index);
    void adjust_relocation_type(int type);
    void adjust_disp(unsigned disp);

private:
    // The record's bytes; arena pieces are only 4-byte aligned, so fields are
    // copied in and out rather than accessed in place.
    unsigned char* m_record;
};

}  // namespace ofs
