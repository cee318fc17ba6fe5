// The example ELF reader's view (examples/elf_reader/elf_file.h) unpacked
// into plain vectors, for tests and benchmarks that compare the reader's
// answers with a parse of their own.
#pragma once

#include "../../examples/elf_reader/elf_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace elf_fixture {

using elf_example::range_ok;
using elf_example::shf_alloc;
using elf_example::shf_execinstr;
using elf_example::shf_write;

namespace detail {
using elf_example::le;
}

struct Section {
    std::string name;
    std::uint32_t type = 0;
    std::uint64_t flags = 0;
    std::uint64_t address = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

struct Symbol {
    std::string name;
    std::uint64_t address = 0;
    std::uint64_t size = 0;
    std::uint32_t section = 0;  // ELF section index (1-based, as the server numbers them)
    bool function = false;
    bool local = false;
};

struct Image {
    std::uint16_t type = 0;
    std::uint16_t machine = 0;
    std::vector<Section> sections;  // without the null section 0
    std::vector<Symbol> symbols;    // functions and objects defined in a section
};

inline bool parse(const std::vector<unsigned char>& bytes, Image& image, std::string& why) {
    image = Image();
    elf_example::File file;
    if (!file.open(bytes.data(), bytes.size(), why)) return false;
    image.type = file.type();
    image.machine = file.machine();
    for (std::uint64_t i = 1; i < file.num_sections(); ++i) {
        const elf_example::SectionHeader h = file.section(i);
        image.sections.push_back({file.section_name(i), h.type, h.flags, h.address, h.offset, h.size});
    }
    for (std::uint64_t i = 1; i < file.num_symbols(); ++i) {
        elf_example::Symbol s;
        if (file.symbol(i, s)) image.symbols.push_back({s.name, s.address, s.size, s.section, s.function, s.local});
    }
    return true;
}

}  // namespace elf_fixture
