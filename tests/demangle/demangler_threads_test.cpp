// Decoding from many threads at once gives what one thread gives.
#include "native_sample_names.h"

#include "demangle/demangler.h"
#include "fileio/string_pool.h"

#include <gtest/gtest.h>

#include <fstream>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Case {
    std::string name;
    bool ia64;
    bool full_decode;
};

// Real "_Z" names of the cross-check corpus when the build listed it, and a
// few of every kind of entity otherwise.
std::vector<std::string> ia64_names() {
    std::vector<std::string> names = {
        "_Z1fv",
        "_ZN1A1fEv",
        "_ZNK3FooIiE3getERKi",
        "_ZNSt6vectorIiSaIiEE9push_backEOi",
        "_ZZ4mainE1x",
        "_ZN1AcviEv",
        "_ZTV3Foo",
        "_ZThn8_N3Bar1fEv",
        "_Z1fIJicEEvDpT_",
        "_ZN9__gnu_cxx13new_allocatorIcE8allocateEmPKv",
        "_ZN3FooD1Ev",
    };
    std::string long_name = "_Z1fi";
    for (int i = 0; i < 150; ++i) long_name += "PKc";  // needs a grown buffer
    names.push_back(long_name);
#ifdef OFS_IA64_CORPUS_NAMES
    std::ifstream in(OFS_IA64_CORPUS_NAMES);
    for (std::string line; std::getline(in, line);) {
        const std::string name = line.substr(0, line.find(' '));
        if (name.compare(0, 2, "_Z") == 0) names.push_back(name);
    }
#endif
    return names;
}

std::vector<Case> all_cases() {
    // Native samples run in both modes and both depths, four cases each; names from ia64_names()
    // run in IA-64 mode alone, two cases each.
    std::vector<Case> cases;
    std::string long_name = "f__Fi";
    for (int i = 0; i < 150; ++i) long_name += "T1";  // needs a grown buffer
    std::vector<std::string> names(std::begin(ofs_test::native_sample_names), std::end(ofs_test::native_sample_names));
    names.push_back(long_name);
    for (const std::string& name : names)
        for (bool ia64 : {false, true})
            for (bool full : {false, true}) cases.push_back({name, ia64, full});
    for (const std::string& name : ia64_names())
        for (bool full : {false, true}) cases.push_back({name, true, full});
    return cases;
}

// Each caller owns its front end and pool, as each file info does.
std::vector<std::string> demangle_all(const std::vector<Case>& cases) {
    ofs::Cofs_string_pool_impl pool;
    ofs::Cofs_demangler_impl demangler(&pool);
    std::vector<std::string> texts;
    texts.reserve(cases.size());
    for (const Case& c : cases) {
        // One demangler serves the whole list and keeps its mode between calls, so the mode is set
        // anew for each case.
        demangler.set_ia64_mode(c.ia64);
        ofs::Cofs_string out;
        demangler.demangle(out, c.name.c_str(), c.full_decode, 0);
        // Copied out of the pool, which ends with this function while the caller keeps the texts.
        texts.push_back(out.is_null() ? std::string("<null>") : std::string(out.c_str()));
    }
    return texts;
}

TEST(DemanglerThreads, EightThreadsAgreeWithOne) {
    const std::vector<Case> cases = all_cases();
    const std::vector<std::string> expected = demangle_all(cases);
    EXPECT_EQ(expected[0], "main");
    std::size_t ia64_decoded = 0;
    for (std::size_t k = 0; k < cases.size(); ++k)
        ia64_decoded += cases[k].ia64 && cases[k].name.compare(0, 2, "_Z") == 0 && expected[k] != cases[k].name;
    // ia64_names() writes out 12 names itself, which in two depths make 24 cases, so they reach
    // the bound without a corpus if every one of them decodes.
    EXPECT_GE(ia64_decoded, 24u) << "both schemes decode real names on every thread";

    constexpr int thread_count = 8, rounds = 20;
    // Sized before the threads start, so nothing reallocates, and a thread writes only its own
    // slots: thread 2 in round 5 uses 2 * 20 + 5 = 45. That is why no lock is needed.
    std::vector<std::vector<std::string>> results(thread_count * rounds);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        // The index t is captured by value, because the loop changes it while the threads run;
        // cases is shared but only read.
        threads.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r) results[t * rounds + r] = demangle_all(cases);
        });
    }
    // The results may be read only after the joins, and destroying a thread that is still joinable
    // would end the program.
    for (std::thread& thread : threads) thread.join();

    for (std::size_t i = 0; i < results.size(); ++i) {
        ASSERT_EQ(results[i].size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k)
            ASSERT_EQ(results[i][k], expected[k]) << cases[k].name << " in run " << i;
    }
}

}  // namespace
