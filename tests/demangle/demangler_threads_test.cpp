// Decoding from many threads at once gives what one thread gives.
#include "native_sample_names.h"

#include "demangle/demangler.h"
#include "fileio/string_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Case {
    std::string name;
    bool ia64;
    bool full_decode;
};

std::vector<Case> all_cases() {
    std::vector<Case> cases;
    std::string long_name = "f__Fi";
    for (int i = 0; i < 150; ++i) long_name += "T1";  // needs a grown buffer
    std::vector<std::string> names(std::begin(ofs_test::native_sample_names),
                                   std::end(ofs_test::native_sample_names));
    names.push_back(long_name);
    for (const std::string& name : names)
        for (bool ia64 : {false, true})
            for (bool full : {false, true}) cases.push_back({name, ia64, full});
    return cases;
}

// Each caller owns its front end and pool, as each file info does.
std::vector<std::string> demangle_all(const std::vector<Case>& cases) {
    ofs::Cofs_string_pool_impl pool;
    ofs::Cofs_demangler_impl demangler(&pool);
    std::vector<std::string> texts;
    texts.reserve(cases.size());
    for (const Case& c : cases) {
        demangler.set_ia64_mode(c.ia64);
        ofs::Cofs_string out;
        demangler.demangle(out, c.name.c_str(), c.full_decode, 0);
        texts.push_back(out.is_null() ? std::string("<null>") : std::string(out.c_str()));
    }
    return texts;
}

TEST(DemanglerThreads, EightThreadsAgreeWithOne) {
    const std::vector<Case> cases = all_cases();
    const std::vector<std::string> expected = demangle_all(cases);
    EXPECT_EQ(expected[0], "main");

    constexpr int thread_count = 8, rounds = 20;
    std::vector<std::vector<std::string>> results(thread_count * rounds);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r) results[t * rounds + r] = demangle_all(cases);
        });
    }
    for (std::thread& thread : threads) thread.join();

    for (std::size_t i = 0; i < results.size(); ++i) {
        ASSERT_EQ(results[i].size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k)
            ASSERT_EQ(results[i][k], expected[k]) << cases[k].name << " in run " << i;
    }
}

}  // namespace
