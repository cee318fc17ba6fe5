// Small stand-ins for the symbol database tests: locations and owned objects
// that count their destruction, a host that records released locations, and
// a reader that answers load_symbol by calling back into the manager.
#pragma once

#include "support/null_reader.h"
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <ofs/common_types.h>
#include <ofs/location.h>
#include <ofs/target_reader.h>

#include "symdb/section_info_impl.h"
#include "symdb/symbol_manager.h"

#include <ofs/file_info.h>

#include <boost/shared_ptr.hpp>

namespace ofs {
namespace test {

// An address location (or, made with another kind, a location of that kind
// that offers no view) that counts its destruction.
class CountingLocation : public Cofs_location, public Cofs_location_address_inf {
public:
    CountingLocation(Type type, std::uint64_t address, int* deaths, std::uint64_t low = 0, std::uint64_t high = 0)
        : Cofs_location(type, low, high), address(address), deaths(deaths) {}
    ~CountingLocation() override {
        if (deaths) ++*deaths;
    }
    void add_indirection() override {}
    std::uint32_t get_num_indirections() const override { return 0; }
    Debugger::Address get_address() const override { return address; }
    void set_address(Debugger::Address a) override { address = a; }
    void adjust_address(Debugger::Address delta) override { address = address + delta; }

    std::uint64_t address;
    int* deaths;

protected:
    Cofs_location* clone_impl() const override { return nullptr; }
};

inline CountingLocation* address_location(std::uint64_t address, int* deaths) {
    return new CountingLocation(Cofs_location::LOC_ADDRESS, address, deaths);
}

class CountingObject : public Cofs_owned_object {
public:
    explicit CountingObject(int* deaths) : deaths(deaths) {}
    ~CountingObject() override { ++*deaths; }
    int* deaths;
};

struct FakeSection {
    std::uint64_t run = 0;
    std::uint64_t initial = 0;
};

// Sections come from the file info when one is given, else from the list of
// run addresses (a section object is made for each, again whenever its
// addresses change).
class FakeHost : public Cofs_symbol_manager::IHost {
public:
    Cofs_target_reader_interface* reader() override { return current_reader; }
    bool has_no_load_sections() override { return !has_load_sections; }
    Cofs_section_info* get_section(std::uint32_t index) override {
        if (file_info != nullptr) return file_info->get_section(index);
        if (index >= sections.size()) return nullptr;
        if (made.size() < sections.size()) made.resize(sections.size());
        std::unique_ptr<Cofs_section_info_impl>& section = made[index];
        if (!section || section->get_initial_run_address() != sections[index].initial ||
            section->get_run_address() != sections[index].run) {
            if (section) retired.push_back(std::move(section));
            section = std::make_unique<Cofs_section_info_impl>(boost::shared_ptr<SectionDataLoaderFactory>());
            section->set_run_address(sections[index].initial);
            section->set_run_address(sections[index].run);
        }
        return section.get();
    }
    void release_location(Cofs_location* location) override {
        released.push_back(location);
        if (on_release) on_release(location);
        if (release_counter) ++*release_counter;
        delete location;
    }
    const Logging::ILoggerContext* logger_context() override { return nullptr; }

    Cofs_target_reader_interface* current_reader = nullptr;
    Cofs_file_info* file_info = nullptr;
    bool has_load_sections = false;
    std::vector<FakeSection> sections;
    std::vector<Cofs_location*> released;
    int* release_counter = nullptr;
    std::function<void(Cofs_location*)> on_release;

private:
    std::vector<std::unique_ptr<Cofs_section_info_impl>> made;
    std::vector<std::unique_ptr<Cofs_section_info_impl>> retired;
};

// Only load_symbol does anything: it runs the answer registered for the
// handle (which calls back into the manager) and counts the calls.
class FakeReader : public ofs_test::NullReader {
public:
    const char* get_version() override { return "fake"; }
    bool load_symbol(std::uint64_t symbol) override {
        ++load_calls[symbol];
        auto it = answers.find(symbol);
        if (it == answers.end()) return false;
        return it->second();
    }

    std::map<std::uint64_t, std::function<bool()>> answers;
    std::map<std::uint64_t, int> load_calls;
};

inline Cofs_symbol_description describe(std::uint64_t handle, std::uint32_t symbol_class = 0, std::uint64_t type_id = 0,
                                        std::uint32_t section = 1) {
    Cofs_symbol_description d;
    d.handle = handle;
    d.name = "sym";
    d.type_id = type_id;
    d.section_number = section;
    d.symbol_class = symbol_class;
    return d;
}

inline Cofs_symbol_location_range range_of(std::uint64_t low, std::uint64_t high, Cofs_location* location) {
    Cofs_symbol_location_range r;
    r.low = low;
    r.high = high;
    r.location = location;
    return r;
}

}  // namespace test
}  // namespace ofs
