// A symbol manager over real sections and real globals for the index and
// duplicate-removal tests: symbols go in the way the reader's do (stored
// with an address location, then committed), sections are real section
// objects held by a file info.
#pragma once

#include "server/file_info_host.h"
#include "server/globals_impl.h"
#include "server/server_impl.h"
#include "symdb/file_info_impl.h"
#include "symdb/section_info_impl.h"
#include "symdb/symbol_manager.h"
#include "symbol_test_fakes.h"

#include <ofs/object_file_server.h>

#include <memory>
#include <string>
#include <vector>

namespace ofs {
namespace test {

class IndexFixture {
public:
    IndexFixture() : server(nullptr), file_info(make_file_info_host(&server)) {
        auto h = std::make_unique<FakeHost>();
        host = h.get();
        host->current_reader = &reader;
        host->file_info = &file_info;
        globals = server.impl()->globals.get();
        manager = std::make_unique<Cofs_symbol_manager>(std::move(h), static_cast<Cofs_globals*>(globals));
    }

    // Section number (1-based) of a new section; code or data.
    std::uint32_t add_section(bool code, std::uint64_t run_address = 0) {
        auto* section = new Cofs_section_info_impl(boost::shared_ptr<SectionDataLoaderFactory>());
        section->set_flags(code ? OFS_SECTION_CODE : OFS_SECTION_DATA);
        section->set_run_address(run_address);
        file_info.add_section(section);
        host->sections.push_back({run_address, run_address});
        return file_info.get_num_sections();
    }

    const char* intern(const char* text) { return text ? file_info.string_pool().intern(text).c_str() : nullptr; }

    struct Symbol {
        const char* name = "sym";
        std::uint32_t symbol_class = OFS_SYMBOL_CLASS_FUNCTION;
        std::uint64_t start = 0;
        std::uint64_t end = 0;  // functions: the extent's end
        std::uint32_t section = 1;
        const char* mangled = nullptr;
        std::uint64_t type_id = 0;
        std::uint32_t subclass = 0;
        bool counted = false;
        bool flag_c = false;
        bool second_bundle = false;
    };

    // Stores and commits; answers the handle (0 when the commit failed).
    std::uint64_t add(const Symbol& s) {
        const std::uint64_t handle = next_handle++;
        Cofs_symbol_description d;
        d.handle = handle;
        d.name = intern(s.name);
        d.mangled_name = intern(s.mangled);
        d.type_id = s.type_id;
        d.section_number = s.section;
        d.symbol_class = s.symbol_class;
        d.subclass = s.subclass;
        d.value = s.start;
        d.second_bundle = s.second_bundle ? 1 : 0;
        Cofs_symbol_info_wrapper* w =
            manager->store_symbol_info(d, range_of(s.start, s.end, address_location(s.start, nullptr)));
        if (w) {
            w->counted = s.counted ? 1 : 0;
            w->flag_c = s.flag_c ? 1 : 0;
        }
        return manager->commit_symbol(handle) == 0xFFFFFFFFu ? 0 : handle;
    }

    std::uint64_t function(const char* name, std::uint64_t start, std::uint64_t end, std::uint32_t section = 1) {
        Symbol s;
        s.name = name;
        s.start = start;
        s.end = end;
        s.section = section;
        return add(s);
    }

    std::uint64_t object(const char* name, std::uint64_t at, std::uint32_t section = 1) {
        Symbol s;
        s.name = name;
        s.symbol_class = OFS_SYMBOL_CLASS_OBJECT;
        s.start = s.end = at;
        s.section = section;
        return add(s);
    }

    // The handle of the innermost function covering the address, 0 if none.
    std::uint64_t function_at(std::uint64_t address) {
        Cofs_address_map& map = manager->address_map();
        const std::uint32_t p = map.find_function(address).position;
        return p == Cofs_address_map::k_none ? 0 : map.record_at(p)->handle;
    }

    // The address map's entries as its queries see them (built when stale).
    std::vector<Cofs_address_entry> address_entries() {
        std::vector<Cofs_address_entry> out;
        Cofs_address_map& map = manager->address_map();
        for (std::uint32_t p = 0; p < map.size(); ++p) out.push_back(*map.entry(p));
        return out;
    }

    // The record of an entry, through its global index.
    const Cofs_symbol_record* record_of(const Cofs_address_entry& e) const { return manager->record_at_index(e.index); }

    // Handles of the surviving records, in global index order.
    std::vector<std::uint64_t> handles() const {
        std::vector<std::uint64_t> out;
        for (std::uint32_t i = 0; i < manager->get_num_records(); ++i)
            out.push_back(manager->record_at_index(i)->handle);
        return out;
    }

    Cobject_file_server server;
    Cofs_file_info_impl file_info;
    Cofs_globals_impl* globals;
    FakeReader reader;
    FakeHost* host;
    std::unique_ptr<Cofs_symbol_manager> manager;
    std::uint64_t next_handle = 1;
};

}  // namespace test
}  // namespace ofs
