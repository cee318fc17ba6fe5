#include <ofs/relocation_entry.h>

#include "platform/boundary.h"

#include <ofs/memory.h>

#include <cstring>

namespace ofs {

namespace {

// Layout of a record in the arena (pieces are 4-byte aligned, so every field
// is copied in and out with memcpy).
enum : std::size_t {
    k_virtual_address = 0,
    k_index = 8,
    k_relocation_type = 12,
    k_kind = 16,
    k_reserved_a = 20,
    k_reserved_b = 24,
    k_disp = 28,
    k_orig_symndx = 32,
    // The last field ends at 32 + 4 = 36, and rounding up to a multiple of 8 gives 40.
    k_record_size = 40,  // padded as the eight-byte address first would pad it
};

template <class T>
T load(const unsigned char* record, std::size_t at) {
    // T sets how many bytes are read, so it must have the width the field was stored with.
    T value;
    std::memcpy(&value, record + at, sizeof value);
    return value;
}

template <class T>
void store(unsigned char* record, std::size_t at, T value) {
    std::memcpy(record + at, &value, sizeof value);
}

}  // namespace

// Where a record goes when there is no arena to take it from (no server, no
// memory): the handle stays usable and nothing escapes the constructor.
static unsigned char* allocate_record(Cobject_file_server* server) {
    thread_local unsigned char fallback[k_record_size];
    return at_boundary(nullptr, "relocation record", fallback,
                       [&] { return static_cast<unsigned char*>(ofs_memory::operator new(k_record_size, server)); });
}

Cofs_relocation_entry::Cofs_relocation_entry(Debugger::Address virtual_address, unsigned index, int relocation_type,
                                             ofs_reloc_kind kind, unsigned disp, int orig_symndx,
                                             Cobject_file_server* server)
    : m_record(allocate_record(server)) {
    // Clears the padding too, so bytes 36 to 39 have a defined value.
    std::memset(m_record, 0, k_record_size);
    store<std::uint64_t>(m_record, k_virtual_address, virtual_address.get_value());
    store<std::uint32_t>(m_record, k_index, index);
    store<std::int32_t>(m_record, k_relocation_type, relocation_type);
    store<std::int32_t>(m_record, k_kind, static_cast<std::int32_t>(kind));
    store<std::uint32_t>(m_record, k_reserved_a, 0);
    store<std::int32_t>(m_record, k_reserved_b, -1);
    store<std::uint32_t>(m_record, k_disp, disp);
    store<std::int32_t>(m_record, k_orig_symndx, orig_symndx);
}

Cofs_relocation_entry::~Cofs_relocation_entry() = default;

Cofs_relocation_entry& Cofs_relocation_entry::operator=(const Cofs_relocation_entry& other) {
    // Shares the record instead of copying its 40 bytes, which also makes self-assignment
    // harmless.
    m_record = other.m_record;
    return *this;
}

Debugger::Address Cofs_relocation_entry::get_virtual_address() const {
    return load<std::uint64_t>(m_record, k_virtual_address);
}
unsigned Cofs_relocation_entry::get_index() const { return load<std::uint32_t>(m_record, k_index); }
int Cofs_relocation_entry::get_relocation_type() const { return load<std::int32_t>(m_record, k_relocation_type); }
ofs_reloc_kind Cofs_relocation_entry::get_reloc_kind() const {
    return static_cast<ofs_reloc_kind>(load<std::int32_t>(m_record, k_kind));
}
unsigned Cofs_relocation_entry::get_disp() const { return load<std::uint32_t>(m_record, k_disp); }
int Cofs_relocation_entry::get_orig_symndx() const { return load<std::int32_t>(m_record, k_orig_symndx); }

void Cofs_relocation_entry::adjust_virtual_address(Debugger::Address address) {
    store<std::uint64_t>(m_record, k_virtual_address, address.get_value());
}
void Cofs_relocation_entry::adjust_index(int index) {
    store<std::uint32_t>(m_record, k_index, static_cast<std::uint32_t>(index));
}
void Cofs_relocation_entry::adjust_relocation_type(int type) { store<std::int32_t>(m_record, k_relocation_type, type); }
void Cofs_relocation_entry::adjust_disp(unsigned disp) { store<std::uint32_t>(m_record, k_disp, disp); }

}  // namespace ofs
