// Construction, reset, destruction and the file-wide attributes.
#include "symdb/file_info_impl.h"

#include "symdb/symbol_lookup_impl.h"
#include "symdb/symbol_manager.h"
#include "symdb/symbol_manager_host.h"

#include <ofs/contract_numbers.h>
#include <ofs/globals.h>
#include <ofs/location.h>
#include <ofs/target_reader.h>
#include <ofs/type_pkg.h>

#include <utility>

namespace ofs {

// Builds, refreshes and tears down the per-file object and answers its file-wide attributes.
// Construction takes the globals, pool and logger pointers out of the host, and reset_contents
// then makes the symbol manager and the look-up that reads it, in that order. The manager reaches
// back to the file info through a small adapter, so it can release locations even while it is
// being destroyed. Many attributes are plain fields, but setting the target magic also asks for a
// new type package. Calls meant for the reader or the globals fall back to fixed answers when that
// pointer is null.
Cofs_location_list* Cofs_file_info::create_a_location_set() { return nullptr; }

Cofs_file_info_impl::FileInfo_for_symbol_manager::FileInfo_for_symbol_manager(Cofs_file_info_impl* file_info)
    : file_info(file_info) {}

bool Cofs_file_info_impl::FileInfo_for_symbol_manager::has_no_load_sections() {
    return file_info->get_num_load_sections() == 0;
}

Cofs_section_info* Cofs_file_info_impl::FileInfo_for_symbol_manager::get_section(std::uint32_t index) {
    return file_info->get_section(index);
}

Cofs_target_reader_interface* Cofs_file_info_impl::FileInfo_for_symbol_manager::reader() { return file_info->reader(); }

void Cofs_file_info_impl::FileInfo_for_symbol_manager::release_location(Cofs_location* location) {
    // Without a pool there is no factory to take it back: the manager's own.
    if (file_info->location_pool() != nullptr)
        file_info->release_location(location);
    else
        delete location;
}

void Cofs_file_info_impl::FileInfo_for_symbol_manager::recycle_location(Cofs_location* location) {
    file_info->recycle_location(location);
}

const Logging::ILoggerContext* Cofs_file_info_impl::FileInfo_for_symbol_manager::logger_context() {
    return file_info->logger_context();
}

// Members are initialised in the order they are declared, host first, so the later initialisers
// read the member already moved into; host_ is empty by then. The reset is asked for no type
// package, so one is built later, for instance by set_target_magic.
Cofs_file_info_impl::Cofs_file_info_impl(std::unique_ptr<Cofs_file_info_host> host_)
    : host(std::move(host_)), globals(host ? host->globals() : nullptr),
      server_pool(host ? host->location_pool() : nullptr), log_context(host ? host->logger_context() : nullptr),
      demangler(&strings) {
    target_endian = globals ? globals->get_target_endian() : false;
    reset_contents(false);
}

Cofs_file_info_impl::~Cofs_file_info_impl() {
    // The package's names live in this file info's string pool: a package
    // the globals still hold from here would answer with freed texts.
    if (globals && built_type_package && globals->get_type_package() == built_type_package)
        globals->set_type_package(nullptr);
    file_list_values.clear();
    symbol_lookup.reset();
    // The dying manager hands its frame locations back through
    // release_location; with the member already empty, that call does not
    // look into the manager that is being torn down.
    boost::shared_ptr<Cofs_symbol_manager> manager;
    manager.swap(symbol_manager);
    // Left to member destruction, the manager would go after strings and the section lists, which
    // are declared below it, and its calls back into this object would meet members already gone.
    manager.reset();
}

// The new manager is complete before the old one is touched, so an exception while building it
// leaves the current manager and look-up in use.
void Cofs_file_info_impl::reset_contents(bool new_type_package) {
    boost::shared_ptr<Cofs_symbol_manager> fresh(
        new Cofs_symbol_manager(std::make_unique<FileInfo_for_symbol_manager>(this), globals));
    // The old look-up reads the old manager, so it goes before it.
    symbol_lookup.reset();
    symbol_manager.swap(fresh);
    // After the swap fresh holds the old manager. If this was its last owner it dies here, and
    // what it calls back for finds the new manager in the member.
    fresh.reset();
    // The generation is read from the manager just swapped in, so this line has to follow the
    // swap.
    symbol_lookup.reset(new Cofs_symbol_lookup_impl(this, symbol_manager->placement_generation()));
    if (new_type_package) rebuild_type_package();
}

void Cofs_file_info_impl::rebuild_type_package() {
    if (!globals) return;
    TYPE_PKG* package =
        host ? host->make_type_package(this, target_magic, globals->get_optional_enhancements()) : nullptr;
    // A package that could not be built leaves the previous one in place.
    if (!package) return;
    // The destructor compares this pointer with the globals' package, so a package that someone
    // else has installed since is left in place.
    built_type_package = package;
    globals->set_type_package(package);
}

Cofs_target_reader_interface* Cofs_file_info_impl::reader() const { return host ? host->reader() : nullptr; }

const Logging::ILoggerContext* Cofs_file_info_impl::logger_context() const { return log_context; }

bool Cofs_file_info_impl::get_target_endian() { return target_endian != 0; }
void Cofs_file_info_impl::set_target_endian(bool endian) { target_endian = endian ? 1 : 0; }
std::uint32_t Cofs_file_info_impl::get_target_magic() { return target_magic; }

void Cofs_file_info_impl::set_target_magic(std::uint32_t magic) {
    target_magic = magic;
    rebuild_type_package();
    // The mode follows the load list as it stands at this call: off with no load sections, on with
    // one or more.
    demangler.set_ia64_mode(load_sections.size() != 0);
}

std::uint16_t Cofs_file_info_impl::get_file_u16_attr() { return file_u16_attr; }
void Cofs_file_info_impl::set_file_u16_attr(std::uint16_t value) { file_u16_attr = value; }
Debugger::Address Cofs_file_info_impl::get_file_address_attr() { return file_address_attr; }
void Cofs_file_info_impl::set_file_address_attr(Debugger::Address value) { file_address_attr = value; }
std::uint32_t Cofs_file_info_impl::get_file_u32_attr() { return file_u32_attr; }
void Cofs_file_info_impl::set_file_u32_attr(std::uint32_t value) { file_u32_attr = value; }
bool Cofs_file_info_impl::get_file_flag1() { return file_flag1 != 0; }
bool Cofs_file_info_impl::get_file_flag2() { return file_flag2 != 0; }
bool Cofs_file_info_impl::get_file_flag3() { return file_flag3 != 0; }
void Cofs_file_info_impl::set_file_flag1(bool flag) { file_flag1 = flag ? 1 : 0; }
void Cofs_file_info_impl::set_file_flag2(bool flag) { file_flag2 = flag ? 1 : 0; }
void Cofs_file_info_impl::set_file_flag3(bool flag) { file_flag3 = flag ? 1 : 0; }
void Cofs_file_info_impl::set_file_char_attr(char value) { file_char_attr = value; }

// With OFS_TARGET_151, a file_u32_attr of 0x1000000 gives true, while 0xFFFFFF gives false unless
// the char attribute is 'a'. With another target magic neither attribute counts.
bool Cofs_file_info_impl::has_code_address_mode_bit() {
    return target_magic == OFS_TARGET_151 && (file_u32_attr > 0xFFFFFFu || file_char_attr == 'a');
}

std::uint32_t Cofs_file_info_impl::get_reader_number() { return globals ? globals->get_reader_number() : 0; }

void Cofs_file_info_impl::set_reader_number(std::uint32_t number) {
    if (globals) globals->set_reader_number(number);
}

bool Cofs_file_info_impl::get_reader_flag_a() { return globals && globals->get_reader_flag_a(); }

// A trial in which no reader accepted leaves the file info reachable without
// a reader: these forwards then answer as if the reader ignored the call.
std::uint64_t Cofs_file_info_impl::set_value_a(std::uint64_t value) {
    if (Cofs_target_reader_interface* r = reader()) r->set_value_a(value);
    return value;
}

std::uint64_t Cofs_file_info_impl::set_value_b(std::uint64_t value) {
    if (Cofs_target_reader_interface* r = reader()) r->set_value_b(value);
    return value;
}

// With no reader the answer is false and data stays as it was.
bool Cofs_file_info_impl::get_reader_info_c(std::uint32_t what, void* data) {
    Cofs_target_reader_interface* r = reader();
    return r ? r->get_reader_info_c(what, data) : false;
}

// State 2 marks the property as holding a value; get_file_info_property refuses in other states.
// The value passes through int and back unchanged in its bits: 0xFFFFFFFF is kept as -1 and read
// as 0xFFFFFFFF again.
void Cofs_file_info_impl::set_file_property(std::uint32_t value) {
    file_property.state = 2;
    file_property.value = static_cast<int>(value);
}

bool Cofs_file_info_impl::get_file_info_property(std::uint32_t& out) {
    if (file_property.state != 2) return false;
    out = static_cast<std::uint32_t>(file_property.value);
    return true;
}

bool Cofs_file_info_impl::get_num_file_list_values(std::uint32_t& out) {
    out = static_cast<std::uint32_t>(file_list_values.size());
    return true;
}

// With three values, index 2 answers and index 3 returns false with out untouched; an empty list
// refuses every index.
bool Cofs_file_info_impl::get_file_list_value(std::uint32_t i, std::uint64_t& out) {
    if (i >= file_list_values.size()) return false;
    out = file_list_values[i];
    return true;
}

void Cofs_file_info_impl::set_file_value_and_flag(std::uint64_t value, bool flag) {
    file_value = value;
    file_value_flag = flag ? 1 : 0;
}

void Cofs_file_info_impl::get_file_value_and_flag(std::uint64_t& value, bool& flag) {
    value = file_value;
    flag = file_value_flag != 0;
}

Cofs_symbol_lookup* Cofs_file_info_impl::get_symbol_lookup() { return symbol_lookup.get(); }
Cofs_string_pool* Cofs_file_info_impl::get_string_pool() { return &strings; }

std::uint32_t Cofs_file_info_impl::reserved_1() { return 0; }
bool Cofs_file_info_impl::reserved_2() { return true; }
std::uint32_t Cofs_file_info_impl::reserved_3() { return 0x10000; }
std::uint32_t Cofs_file_info_impl::reserved_4() { return 0; }
bool Cofs_file_info_impl::reserved_5() { return false; }
std::uint32_t Cofs_file_info_impl::reserved_6() { return 0; }

}  // namespace ofs
