// A server with a file info of its own, made without reading a file, and
// sections built the way a reader plug-in builds them.
#pragma once

#include "server/file_info_host.h"
#include "server/globals_impl.h"
#include "server/server_impl.h"
#include "symdb/file_info_impl.h"
#include "symdb/section_info_impl.h"

#include <ofs/object_file_server.h>
#include <ofs/section_info.h>

#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace ofs_test {

struct SectionLayout {
    const char* name;
    std::uint64_t size = 0;
    std::uint64_t load = 0;
    std::uint64_t run = 0;
    int page = 0;
    std::uint64_t flags = 0;
    bool with_data = false;
    std::uint32_t attr0 = 0;
};

class FileInfoTest : public ::testing::Test {
protected:
    FileInfoTest() : server(std::make_unique<ofs::Cobject_file_server>(nullptr)) {
        server->impl()->file_info = ofs::create_file_info(server.get());
    }

    ofs::Cofs_file_info_impl& info() { return *server->impl()->file_info; }
    ofs::Cofs_globals_impl& globals() { return *server->impl()->globals; }

    ofs::Cofs_section_info* make_section(const SectionLayout& layout) {
        // No file reader: the bytes, when wanted, are installed below.
        ofs::Cofs_section_info* section =
            new ofs::Cofs_section_info_impl(boost::shared_ptr<ofs::SectionDataLoaderFactory>());
        section->set_name(layout.name);
        section->set_flags(layout.flags);
        section->set_load_address(layout.load);
        section->set_run_address(layout.run);
        section->set_memory_page(layout.page);
        section->set_attr_0(layout.attr0);
        if (layout.with_data) section->set_data(k_bytes, true);
        section->set_size(layout.size);
        return section;
    }

    std::uint32_t add(const SectionLayout& layout) {
        return static_cast<std::uint32_t>(info().add_section(make_section(layout)));
    }
    std::uint32_t add_load(const SectionLayout& layout) {
        return static_cast<std::uint32_t>(info().add_load_section(make_section(layout)));
    }

    // Enough bytes for every section size the tests use with data.
    static inline const unsigned char k_bytes[0x10000] = {};

    std::unique_ptr<ofs::Cobject_file_server> server;
};

}  // namespace ofs_test
