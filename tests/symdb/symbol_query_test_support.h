// A file info filled the way a reader plug-in fills it (sections, then
// symbols through the globals' building callbacks and commit_sym), with a
// reader object whose on-demand answers the test scripts.
#pragma once

#include "support/null_reader.h"
#include "file_info_test_support.h"
#include "symdb/symbol_manager.h"

#include <ofs/globals.h>
#include <ofs/target_reader.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ofs_test {

// A reader that answers from maps the test fills in beforehand and that records what it was asked.
// A key missing from a map means the reader has no answer, which comes out as 0 or false.
class ScriptReader : public ofs_test::NullReader {
public:
    // One detail entry of a function. A null file makes the entry one that is counted but cannot
    // be described.
    struct Details {
        std::uint64_t address;
        const char* file;
        const char* directory;
    };
    const char* get_version() override { return "script"; }
    std::uint64_t get_func_value_a(std::uint64_t function) override {
        asked_value_a.push_back(function);
        auto it = details.find(function);
        // The count includes entries with a null file, so a caller going through all indexes has
        // to cope with a failure in the middle.
        return it == details.end() ? 0 : it->second.size();
    }
    bool get_func_details(std::uint64_t function, std::uint32_t a, std::uint64_t, Debugger::Address* address,
                          std::uint64_t*, std::uint64_t* file, std::uint64_t* directory) override {
        // Counted before any check, so failed requests show up in the total as well.
        ++details_calls;
        auto it = details.find(function);
        if (it == details.end() || a >= it->second.size()) return false;
        if (it->second[a].file == nullptr) return false;  // an entry the reader cannot describe
        if (address) *address = it->second[a].address;
        // The text travels as a pointer packed into an integer. The strings must therefore outlive
        // every use of the value, which string literals do.
        if (file) *file = reinterpret_cast<std::uintptr_t>(it->second[a].file);
        if (directory) *directory = reinterpret_cast<std::uintptr_t>(it->second[a].directory);
        return true;
    }
    // Both outputs are written without a null check, unlike in get_func_details, so callers have
    // to pass both. On failure neither is touched.
    bool get_func_u32_pair(std::uint64_t function, std::uint32_t* first, std::uint32_t* second) override {
        asked_pair.push_back(function);
        auto it = pairs.find(function);
        if (it == pairs.end()) return false;
        *first = it->second.first;
        *second = it->second.second;
        return true;
    }
    bool load_symbol(std::uint64_t symbol) override {
        ++load_calls;
        auto it = loaders.find(symbol);
        // The scripted loader does the actual storing and its result is handed back as it is. A
        // handle without a loader fails, but the attempt has been counted.
        return it != loaders.end() && it->second();
    }
    bool find_source_file(Debugger::Address, ofs::Cofs_string* file, ofs::Cofs_string* directory) override {
        // Outputs stay untouched when there is no answer, so a caller's earlier values survive.
        if (source_file.is_null()) return false;
        if (file) *file = source_file;
        if (directory) *directory = source_directory;
        return true;
    }
    // What find_source_file answers for every address; null: no answer.
    ofs::Cofs_string source_file;
    ofs::Cofs_string source_directory;

    std::map<std::uint64_t, std::vector<Details>> details;
    std::map<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>> pairs;
    std::map<std::uint64_t, std::function<bool()>> loaders;
    // Handles are kept in the order asked, repeats included, so a test can detect a query that
    // should have been answered from stored data.
    std::vector<std::uint64_t> asked_value_a;
    std::vector<std::uint64_t> asked_pair;
    int details_calls = 0;
    int load_calls = 0;
};

// Connects the scripted reader to the file info and adds one code and one data section, so that
// symbols can be committed against real section numbers.
class SymbolQueryTest : public FileInfoTest {
protected:
    SymbolQueryTest() {
        server->impl()->reader = &reader;
        // One is added to what add returns because symbols name their sections by numbers counting
        // from 1.
        code = add({".text", 0x10000, 0, 0, 0, ofs::OFS_SECTION_CODE}) + 1;
        data = add({".data", 0x10000, 0x20000, 0x20000, 0, ofs::OFS_SECTION_DATA}) + 1;
    }
    // The reader is a member of this class and is destroyed before the base fixture, so the server
    // must drop its pointer first or it would dangle during the base teardown.
    ~SymbolQueryTest() override { server->impl()->reader = nullptr; }

    struct Sym {
        // Lets a test give just the leading values in braces. The describe callback is not among
        // the parameters and has to be assigned afterwards.
        Sym(const char* name = "sym", std::uint32_t symbol_class = 4, std::uint64_t low = 0, std::uint64_t high = 0,
            std::uint32_t section = 1, const char* mangled = nullptr, std::uint32_t subclass = 0)
            : name(name), symbol_class(symbol_class), low(low), high(high), section(section), mangled(mangled),
              subclass(subclass) {}
        const char* name;
        std::uint32_t symbol_class = 4;
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        std::uint32_t section = 1;
        const char* mangled = nullptr;
        std::uint32_t subclass = 0;
        // Run between add_symbol and the commit, as a reader describes a symbol.
        std::function<void(ofs::ofs_sym)> describe;
    };

    // A null text gives a default-constructed string instead of reaching the pool, so a missing
    // mangled name stays distinct from an empty one.
    ofs::Cofs_string intern(const char* text) {
        return text ? info().get_string_pool()->intern(text) : ofs::Cofs_string();
    }

    // Adds the symbol as the reader does, then commits it.
    ofs::ofs_sym add_symbol(ofs::ofs_sym h, const Sym& s) {
        // The location starts at the same low address as the range. The describe callback must run
        // before commit_sym, since a commit builds the record from what is known at that moment.
        ofs::Cofs_location* location = info().create_address_location(s.low, s.low, s.high);
        globals().add_symbol(h, intern(s.name), intern(s.mangled), 0, s.section, s.symbol_class, s.subclass, location,
                             s.low, s.high, s.low, false);
        if (s.describe) s.describe(h);
        info().commit_sym(h);
        return h;
    }

    ofs::ofs_sym function(ofs::ofs_sym h, const char* name, std::uint64_t low, std::uint64_t high,
                          std::function<void(ofs::ofs_sym)> describe = nullptr) {
        // Class and section keep the defaults of Sym, 4 and 1.
        Sym s;
        s.name = name;
        s.low = low;
        s.high = high;
        s.describe = describe;
        return add_symbol(h, s);
    }

    // Function information with the given parent and source lines.
    void func_info(std::uint64_t parent = 0, std::uint32_t first_line = 0xFFFFFFFFu,
                   std::uint32_t last_line = 0xFFFFFFFFu, bool default_attrs = false) {
        // Takes no symbol handle from the caller, so it is meant to be called from a describe
        // callback, while the symbol in question is being built.
        globals().set_func_info(0, 0, false, default_attrs, first_line, last_line, 0, parent, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                0xFFFFFFFFu);
    }

    ofs::Cofs_symbol_manager& manager() { return *info().get_symbol_manager(); }
    ofs::Cofs_symbol_lookup& lookup() { return *info().get_symbol_lookup(); }

    ScriptReader reader;
    std::uint32_t code = 0;
    std::uint32_t data = 0;
};

}  // namespace ofs_test
