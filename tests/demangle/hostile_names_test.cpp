// Names and clauses built to make a decoding slow or its text huge: each
// gives a bounded text and a definite answer (their time is measured by the
// demangling benchmark, not here). Smaller names of the same shapes, within
// the bounds, still decode in full.
#include "hostile_names.h"

#include "demangle/decode_driver.h"
#include "demangle/decoder.h"
#include "demangle/decoder_common.h"
#include "demangle/demangler.h"
#include "fileio/string_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using ofs_test::hostile_doubling_chain;
using ofs_test::Hostile_input;
using ofs_test::Hostile_kind;
using ofs_test::hostile_repeat;

struct Expectation {
    Hostile_input row;
    bool decodes;        // false: the name (or clause) comes back as it was
    std::string prefix;  // what a decoded text begins with
    std::size_t length;  // its length
};

std::vector<Expectation> table() {
    std::vector<Expectation> rows;
    for (Hostile_input& row : ofs_test::hostile_inputs()) rows.push_back({row, false, "", 0});

    rows.push_back({{"conversion, 3 nested function types", Hostile_kind::ia64,
                     "_ZN1AcviE" + hostile_repeat("PFv", 3) + "i" + hostile_repeat("E", 3)},
                    true,
                    "A::operator int(void (*)(void (*)(void (*)(int))))",
                    50});
    rows.push_back({{"conversion, 5 levels of doubling references", Hostile_kind::ia64,
                     hostile_doubling_chain("_ZN1AcviE2XA2XBIS0_S0_E", 1, 60)},
                    true,
                    "A::operator int(XA, XB<XA, XA>, XA<XB, XB>, XB<XB<XA, XA>, XB<XA, XA>>, "
                    "XB<XA, XA><XA<XB, XB>, XA<XB, XB>>)",
                    107});
    rows.push_back(
        {{"6 levels of doubling references", Hostile_kind::ia64, hostile_doubling_chain("_Z1f1A1BIS_S_E", 1, 60)},
         true,
         "f(A, B<A, A>, B<B<A, A>, B<A, A>>, B<A, A><B<B<A, A>, B<A, A>>, ",
         505});
    std::string name = "f__F";
    std::string text = "f(";
    for (int i = 0; i < 9; ++i) {
        name += "PFi_v";
        text += std::string(i ? ", " : "") + "void (*)(int)";
    }
    rows.push_back({{"native, nine function pointers", Hostile_kind::native, name}, true, text + ")", text.size() + 1});
    rows.push_back(
        {{"clause of 3 entries", Hostile_kind::clause, "f<T1, T2, T3>(T2, T3) [with T1=int, T2=char, T3=long]"},
         true,
         "f<int, char, long>(T2, T3)",
         26});
    return rows;
}

// The front end's answer, as a file info asks for it.
std::string front_end(const Hostile_input& row) {
    ofs::Cofs_string_pool_impl pool;
    ofs::Cofs_demangler_impl demangler(&pool);
    demangler.set_ia64_mode(row.kind == Hostile_kind::ia64);
    ofs::Cofs_string out;
    demangler.demangle(out, row.input.c_str(), true, 0);
    return out.is_null() ? std::string("<null>") : std::string(out.c_str());
}

TEST(HostileNames, AnswerIsBoundedAndDefinite) {
    for (const Expectation& e : table()) {
        const Hostile_input& row = e.row;
        SCOPED_TRACE(row.label);
        std::string text;
        if (row.kind == Hostile_kind::clause) {
            text = row.input;
            ofs::expand_with_clause(text);
        } else {
            text = front_end(row);
            // The decoder itself: a failure over the limits asks for no
            // larger buffer, and what it would need stays within the bound.
            std::vector<char> work(row.input.begin(), row.input.end());
            work.resize(row.input.size() + 2, '\0');
            std::vector<char> out(4096);
            std::uint32_t error = 7, overflow = 7;
            std::size_t required = 0;
            if (row.kind == Hostile_kind::ia64)
                ofs::decode_ia64_name(work.data(), out.data(), out.size(), &error, &overflow, &required, 1);
            else
                ofs::decode_native_name(work.data(), out.data(), out.size(), &error, &overflow, &required, 1);
            EXPECT_EQ(error, e.decodes ? 0u : 1u);
            EXPECT_EQ(overflow, 0u);
            EXPECT_LE(required, ofs::decode_output_limit + 1);
        }
        EXPECT_LE(text.size(), ofs::decode_output_limit);
        if (e.decodes) {
            EXPECT_EQ(text.substr(0, e.prefix.size()), e.prefix);
            EXPECT_EQ(text.size(), e.length);
        } else {
            EXPECT_EQ(text, row.input) << "given back as it was";
        }
    }
}

}  // namespace
