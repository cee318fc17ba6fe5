#include "external/sub_program.h"

#include <ofs/file_info.h>
#include <ofs/symbol_lookup.h>

#include <cstdint>
#include <new>

namespace ofs_external {

SubProgram::SubProgram(ofs::ofs_sym function, ofs::Cofs_file_info* file_info)
    : m_function(function), m_file_info(file_info) {
    if (m_file_info == nullptr) return;
    m_name = m_file_info->get_sym_name(m_function).c_str();
    const char* file_name = m_file_info->get_sym_file_name(m_function);
    m_file_name = file_name != nullptr && *file_name != '\0' ? file_name : nullptr;
    // The reader may answer a better file name in the second of the last
    // three places; everything else it writes, and its result, are dropped.
    // The place holds the text's address as a number, as the reader writes it.
    Debugger::Address address;
    std::uint64_t unused_first = 0, unused_third = 0;
    std::uint64_t file_place = reinterpret_cast<std::uintptr_t>(m_file_name);
    (void)m_file_info->get_func_details(m_function, 0, 0, &address, &unused_first, &file_place, &unused_third);
    m_file_name = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(file_place));
}

ISubProgram* SubPrograms::find_sub_program_in_section(Debugger::Address address, int section) {
    if (m_file_info == nullptr) return nullptr;
    return serialised<ISubProgram*>(m_lock, "find_sub_program_in_section", nullptr, [&]() -> ISubProgram* {
        ofs::Cofs_symbol_lookup* lookup = m_file_info->get_symbol_lookup();
        if (lookup == nullptr) return nullptr;
        return new SubProgram(lookup->find_function_in_section(address, section), m_file_info);
    });
}

ISubProgram* SubPrograms::find_sub_program(Debugger::Address address) {
    if (m_file_info == nullptr) return nullptr;
    return serialised<ISubProgram*>(m_lock, "find_sub_program", nullptr, [&]() -> ISubProgram* {
        ofs::Cofs_symbol_lookup* lookup = m_file_info->get_symbol_lookup();
        if (lookup == nullptr) return nullptr;
        return new SubProgram(lookup->find_function(address), m_file_info);
    });
}

}  // namespace ofs_external
