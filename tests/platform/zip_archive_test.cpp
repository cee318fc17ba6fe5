#include "fileio/zip_fixture.h"
#include "platform/zip_archive.h"
#include "support/staging.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

using ofs_platform::zip_archive;
using Result = zip_archive::read_result;

class ZipArchiveTest : public ofs_test::ZipFixtureTest {};

// What the layer answers for each entry, before the registry decides.
TEST_F(ZipArchiveTest, EntriesAnswerByTheirState) {
    const struct {
        const char* archive;
        const char* entry;
        bool found;
        std::uint64_t size;
        Result result;
    } rows[] = {
        {"methods.zip", "stored.o", true, 150000, Result::ok},
        {"methods.zip", "lzma.o", true, 150000, Result::ok},
        {"methods.zip", "empty.o", true, 0, Result::ok},
        {"methods.zip", "STORED.O", false, 0, Result::ok},
        {"encrypted.zip", "secret.o", true, 100, Result::no_stream},
        {"badcrc.zip", "crc.o", true, 1200, Result::failed},
        {"short.zip", "short.o", true, 150010, Result::failed},
        {"bombs.zip", "small.o", true, 1000, Result::failed},  // inflates far past its claim
    };
    for (const auto& row : rows) {
        zip_archive archive(at(row.archive));
        ASSERT_EQ(archive.find_entry(row.entry), row.found) << row.archive << "!" << row.entry;
        if (!row.found) continue;
        EXPECT_EQ(archive.entry_size(), row.size) << row.archive << "!" << row.entry;
        std::unique_ptr<unsigned char[]> buffer;
        EXPECT_EQ(archive.read_entry(buffer, row.size), row.result) << row.archive << "!" << row.entry;
        EXPECT_EQ(buffer != nullptr, row.result == Result::ok) << row.archive << "!" << row.entry;
    }
}

TEST_F(ZipArchiveTest, StreamLongerThanTheBufferFails) {
    zip_archive archive(at("methods.zip"));
    ASSERT_TRUE(archive.find_entry("deflate.o"));
    std::unique_ptr<unsigned char[]> buffer;
    EXPECT_EQ(archive.read_entry(buffer, 100), Result::failed);
    EXPECT_EQ(buffer, nullptr);
}

// The inflation limit counts the entry's compressed bytes as they are read:
// zeros inflate about 1000 times under deflate and far more under bzip2 and
// LZMA (16 MiB each); a stored entry inflates not at all.
TEST_F(ZipArchiveTest, InflationLimitStopsAnEntryAsItInflates) {
    const std::uint64_t zeros = 16u << 20;
    const struct {
        const char* entry;
        std::uint64_t ratio, grace;
        Result result;
    } rows[] = {
        {"deflate.o", 2048, 1 << 20, Result::ok},
        {"deflate.o", 100, 1 << 20, Result::inflates_too_far},
        {"deflate.o", 100, 32u << 20, Result::ok},  // the grace covers the whole entry
        {"bzip2.o", 2048, 1 << 20, Result::inflates_too_far},
        {"lzma.o", 2048, 1 << 20, Result::inflates_too_far},
        {"bzip2.o", 0, 0, Result::ok},  // no limit
        // Bytes of a stored entry are counted as read when the next block is
        // asked for: the grace covers that one block.
        {"stored.o", 1, 1 << 20, Result::ok},
    };
    for (const auto& row : rows) {
        zip_archive archive(at("bombs.zip"));
        ASSERT_TRUE(archive.find_entry(row.entry)) << row.entry;
        ASSERT_EQ(archive.entry_size(), zeros) << row.entry;
        std::unique_ptr<unsigned char[]> buffer;
        EXPECT_EQ(archive.read_entry(buffer, zeros, zip_archive::inflation_limit{row.ratio, row.grace}), row.result)
            << row.entry << " ratio " << row.ratio << " grace " << row.grace;
        EXPECT_EQ(buffer != nullptr, row.result == Result::ok) << row.entry;
    }
}

TEST_F(ZipArchiveTest, WhatIsNoZipArchiveCannotBeOpened) {
    for (const char* name : {"make.py", "missing.zip"}) {
        try {
            zip_archive archive(at(name));
            // ADD_FAILURE records the failure without leaving the loop, so the second name is
            // still tried.
            ADD_FAILURE() << name << " opened";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "cannot open zip file") << name;
        }
    }
}

}  // namespace
