// The order of the virtual operations of the file readers, the loaders and
// the paged files, as the rest of the server and the plug-in contract have
// them. Slot numbers per the Itanium ABI (a destructor takes two slots).
#include "fileio/file_reader.h"
#include "fileio/paged_file.h"
#include "fileio/section_data_loader.h"
#include "support/vtable_slot.h"

#include <gtest/gtest.h>

namespace {

using namespace ofs;
using ofs_test::vtable_slot;

TEST(FileioInterfaceOrder, FileReaders) {
    EXPECT_EQ(vtable_slot(&FileReader::create_data_loader), 0);
    EXPECT_EQ(vtable_slot(&FileReader::is_bad), 3);
    EXPECT_EQ(vtable_slot(&FileReader::get_file_size), 4);
    EXPECT_EQ(vtable_slot(&FileReader::get_file_data_a), 5);
    EXPECT_EQ(vtable_slot(&FileReader::get_file_data_b), 6);
    EXPECT_EQ(vtable_slot(&FileReader::read_data), 7);
    EXPECT_EQ(vtable_slot(&FileReader::release), 8);
    EXPECT_EQ(vtable_slot(&FileReader::get_data_pointer), 9);
    EXPECT_EQ(vtable_slot(&FileReader::get_size), 10);
    EXPECT_EQ(vtable_slot(&EntireFileReader::get_entire_data), 11);
    EXPECT_EQ(vtable_slot(&RawFileReader::get_entire_data), 11);
    EXPECT_EQ(vtable_slot(&PagedFileReader::get_size), 10);
}

TEST(FileioInterfaceOrder, SectionDataLoaders) {
    // The first seven are the exported DataLoader's.
    EXPECT_EQ(vtable_slot(&SectionDataLoader::get_data), 2);
    EXPECT_EQ(vtable_slot(&SectionDataLoader::get_string_length_at), 7);
    EXPECT_EQ(vtable_slot(&SectionDataLoader::get_writable_data), 8);
    EXPECT_EQ(vtable_slot(&SectionDataLoader::set_range), 9);
    EXPECT_EQ(vtable_slot(&SectionDataLoaderBase::clone), 10);
    EXPECT_EQ(vtable_slot(&SectionDataLoaderBase::map_data), 11);
    EXPECT_EQ(vtable_slot(&SectionDataLoaderBase::unmap_data), 12);
    EXPECT_EQ(vtable_slot(&PagedFileSectionDataLoader::unmap_data), 12);
    EXPECT_EQ(vtable_slot(&RawPointerDataLoader::clone), 10);
}

TEST(FileioInterfaceOrder, PagedFiles) {
    EXPECT_EQ(vtable_slot(&Cofs_mapped_file::get_file_name), 2);
    EXPECT_EQ(vtable_slot(&Cofs_mapped_file::get_file_size), 3);
    EXPECT_EQ(vtable_slot(&Cofs_mapped_file::map_region), 4);
    EXPECT_EQ(vtable_slot(&Cofs_paged_file::is_open), 5);
    EXPECT_EQ(vtable_slot(&Cofs_paged_file::get_page_size), 6);
    EXPECT_EQ(vtable_slot(&Cofs_paged_file::get_cache_limit), 7);
    EXPECT_EQ(vtable_slot(&Cofs_paged_file::get_num_cached_pages), 8);
    EXPECT_EQ(vtable_slot(&Cofs_paged_file::get_page), 9);
    EXPECT_EQ(vtable_slot(&Cofs_paged_file::set_cache_percent), 10);
}

}  // namespace
