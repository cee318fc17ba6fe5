// libFuzzer target for the tables a reader leaves in special sections. The
// input becomes the bytes of ".cinit", "___page_info__" and
// "___section_info__" of one file, each in a heap block of exactly its size,
// and goes through the read routine's post-load steps. Nothing may be read
// outside a table, every ".idata" section made must own readable bytes that
// came from ".cinit", and the server's destruction must free them once.
//
// Input: byte 0 picks the target magic; byte 1 holds the int width (bits
// 0-2), the target byte order (bit 3), file flag 3 (bit 4), whether ".bss"
// and ".ebss" exist (bits 5, 6) and whether the width comes from the type
// package (bit 7) instead; bytes 2-3 and 4-5 are the little-endian sizes of
// the ".cinit" and page tables, taken from what follows; the rest is the
// section table.
#include "server/file_info_host.h"
#include "server/globals_impl.h"
#include "server/server_impl.h"
#include "symdb/cinit.h"
#include "symdb/file_info_impl.h"
#include "symdb/section_info_impl.h"
#include "symdb/section_page_info.h"

#include <ofs/object_file_server.h>

#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

const std::uint32_t k_magics[] = {ofs::OFS_TARGET_146,   ofs::OFS_TARGET_147,
                                  ofs::OFS_TARGET_151,   ofs::OFS_TARGET_152,
                                  ofs::OFS_TARGET_153,   ofs::OFS_TARGET_156,
                                  ofs::OFS_TARGET_157,   ofs::OFS_TARGET_160,
                                  ofs::OFS_TARGET_161,   ofs::OFS_TARGET_162,
                                  ofs::OFS_TARGET_397,   ofs::OFS_TARGET_400,
                                  ofs::OFS_TARGET_51222, 1};
const unsigned k_widths[] = {1, 2, 4, 8, 2, 4, 3, 0};

struct Input {
    const std::uint8_t* data;
    std::size_t size;

    std::size_t take_size(std::size_t at) const {
        return at + 1 < size ? data[at] | (std::size_t(data[at + 1]) << 8) : 0;
    }
};

// A section over its own heap copy of the table; unshared, so the release
// step frees it as it frees the ".idata" copies.
ofs::Cofs_section_info* table_section(const char* name, const std::uint8_t* bytes, std::size_t size,
                                      std::uint64_t flags) {
    auto* section = new ofs::Cofs_section_info_impl(boost::shared_ptr<ofs::SectionDataLoaderFactory>());
    section->set_name(name);
    section->set_flags(flags);
    if (size != 0) {
        unsigned char* copy = static_cast<unsigned char*>(std::malloc(size));
        if (copy == nullptr) std::abort();
        std::memcpy(copy, bytes, size);
        section->set_data(copy, false);
        section->set_size(size);
    }
    return section;
}

ofs::Cofs_section_info* plain_section(const char* name, std::uint64_t run, int page) {
    auto* section = new ofs::Cofs_section_info_impl(boost::shared_ptr<ofs::SectionDataLoaderFactory>());
    section->set_name(name);
    section->set_size(0x100);
    section->set_run_address(run);
    section->set_memory_page(page);
    return section;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    const Input in{data, size};
    const std::uint32_t magic = k_magics[data[0] % (sizeof k_magics / sizeof k_magics[0])];
    const std::uint8_t control = data[1];
    const unsigned width = k_widths[control & 7];

    std::size_t at = 6;
    const std::size_t cinit_size = std::min(in.take_size(2), size - at);
    const std::uint8_t* cinit_bytes = data + at;
    at += cinit_size;
    const std::size_t page_size = std::min(in.take_size(4), size - at);
    const std::uint8_t* page_bytes = data + at;
    at += page_size;

    auto server = std::make_unique<ofs::Cobject_file_server>(nullptr);
    server->do_optional_quillmark_enhancements();
    server->impl()->file_info = ofs::create_file_info(server.get());
    ofs::Cofs_file_info_impl* info = server->impl()->file_info.get();
    ofs::Cofs_globals& globals = *server->impl()->globals;
    info->set_reader_number(1);
    info->set_file_flag3((control & 0x10) != 0);
    info->set_target_endian((control & 0x08) != 0);
    info->set_target_magic(magic);

    info->add_section(plain_section(".text", 0x100, 0));
    if (control & 0x20) info->add_section(plain_section(".bss", 0x8000, 2));
    if (control & 0x40) info->add_section(plain_section(".ebss", 0x9000, 3));
    info->add_section(table_section(".cinit", cinit_bytes, cinit_size, 0x10));
    info->add_section(table_section("___page_info__", page_bytes, page_size, 0));
    info->add_section(table_section("___section_info__", data + at, size - at, 0));
    const std::uint32_t before = info->get_num_sections();

    if (control & 0x80) {
        ofs::apply_cinit(*info, globals, nullptr);
    } else if (ofs::Cofs_section_info* cinit = ofs::cinit_section_to_decode(*info, globals)) {
        ofs::add_idata_sections(*info, *cinit, width, nullptr);
    }
    ofs::apply_section_and_page_info(*info, globals);

    std::uint64_t idata_bytes = 0;
    for (std::uint32_t i = before; i < info->get_num_sections(); ++i) {
        ofs::Cofs_section_info* s = info->get_section(i);
        if (std::strncmp(s->get_name(), ".idata", 6) != 0 || s->is_data_shared() || !s->has_data()) std::abort();
        const unsigned char* bytes = static_cast<const unsigned char*>(s->get_data());
        unsigned sum = 0;
        for (std::uint64_t b = 0; b < s->get_size(); ++b) sum += bytes[b];
        (void)sum;
        idata_bytes += s->get_size();
    }
    if (idata_bytes > cinit_size) std::abort();
    return 0;
}
