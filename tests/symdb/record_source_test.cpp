// The record source's section rules: which section numbers pass, which
// records the filter drops, and how far a record follows its moved section.
#include "symdb/record_source.h"

#include "symbol_test_fakes.h"

#include <gtest/gtest.h>

namespace ofs {
namespace {

class NoSymbols final : public Cofs_symbol_info_source {
public:
    bool select_symbol_info(std::uint64_t) override { return false; }
    const Cofs_symbol_info_wrapper* symbol_info_of(std::uint64_t) override { return nullptr; }
};

TEST(RecordSource, SectionNumbersPassByTheLoadSectionRule) {
    const struct {
        bool load_sections;
        std::uint32_t number;
        bool passes;
    } rows[] = {
        {false, 0, false},    {false, 1, true},     {false, 65279, true},
        {false, 65280, true}, {false, 65533, true}, {false, 65534, false},
        {true, 65279, true},  {true, 65280, false}, {true, 0xFFFFFFFFu, false},
    };
    for (const auto& row : rows) {
        test::FakeHost host;
        host.has_load_sections = row.load_sections;
        NoSymbols symbols;
        Cofs_record_source records(&host, symbols);
        EXPECT_EQ(records.section_number_passes(row.number), row.passes)
            << "number " << row.number << (row.load_sections ? " with" : " without") << " LOAD sections";
    }
    NoSymbols symbols;
    Cofs_record_source without_host(nullptr, symbols);
    EXPECT_FALSE(without_host.section_number_passes(1)) << "no host, no sections";
    EXPECT_EQ(without_host.section_of_number(1), nullptr);
}

TEST(RecordSource, SectionDeltaFollowsMovedSectionsOnly) {
    test::FakeHost host;
    host.sections = {{0x1800, 0x1000}, {0x200, 0x200}};
    NoSymbols symbols;
    Cofs_record_source records(&host, symbols);
    EXPECT_EQ(records.section_delta(1), 0u) << "nothing has moved yet";
    records.note_relocation();
    const struct {
        std::uint32_t number;
        std::uint64_t delta;
    } rows[] = {{1, 0x800}, {2, 0}, {3, 0} /* passes, names no section */, {0, 0}, {70000, 0}};
    for (const auto& row : rows) EXPECT_EQ(records.section_delta(row.number), row.delta) << "section " << row.number;
}

TEST(RecordSource, FilterDropsRecordsOfExcludedSectionsWhileOneIsExcluded) {
    test::FakeHost host;
    host.sections = {{0, 0}, {0, 0}};
    NoSymbols symbols;
    Cofs_record_source records(&host, symbols);
    Cofs_symbol_record in_first, in_second, in_none;
    in_first.section_number = 1;
    in_second.section_number = 2;
    in_none.section_number = 9;
    static_cast<Cofs_section_info_impl*>(host.get_section(1))->set_excluded(true);
    EXPECT_FALSE(records.is_filtered_out(in_second)) << "the filter is off until an exclusion is noted";
    records.note_exclusion(true);
    EXPECT_FALSE(records.is_filtered_out(in_first));
    EXPECT_TRUE(records.is_filtered_out(in_second));
    EXPECT_FALSE(records.is_filtered_out(in_none));
    records.note_exclusion(false);
    records.note_exclusion(false);
    EXPECT_EQ(records.excluded_section_count(), 0u) << "never below zero";
}

}  // namespace
}  // namespace ofs
