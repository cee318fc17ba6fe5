// The boundary of exported operations: the body's answer when it runs
// through, the neutral answer and one log line with the failure's text when
// it throws, whatever it throws.
#include "platform/boundary.h"

#include "support/capture_logger.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

namespace {

// The two forms of the call are told apart by their arguments: with a neutral answer the body's
// own value comes back, and without one the body returns nothing and the call answers true if it
// ran through.
TEST(Boundary, BodyAnswersWhenItRunsThrough) {
    ofs_test::CaptureLogger logger;
    EXPECT_EQ(ofs::at_boundary(nullptr, "op", -1, [] { return 7; }), 7);
    int runs = 0;
    EXPECT_TRUE(ofs::at_boundary(nullptr, "op", [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(logger.lines().empty());
}

TEST(Boundary, ThrowingBodyGivesTheNeutralAnswerAndLogsItsText) {
    // Each thrower is a captureless lambda, so it converts to a plain function pointer. The last
    // row throws an int, which carries no text, so the expected line ends after "failed".
    const struct {
        const char* what;
        void (*thrower)();
        const char* logged;
    } rows[] = {
        {"allocation", [] { throw std::bad_alloc(); }, "Internal error: find_thing failed: std::bad_alloc"},
        {"length", [] { std::vector<int>().reserve(std::vector<int>().max_size() + 1); },
         "Internal error: find_thing failed: vector::reserve"},
        {"a plug-in's own type", [] { throw 42; }, "Internal error: find_thing failed"},
    };
    for (const auto& row : rows) {
        // A new logger for each row, so that the count of two below covers just this row's two
        // calls.
        ofs_test::CaptureLogger logger;
        EXPECT_EQ(ofs::at_boundary(nullptr, "find_thing", -1,
                                   [&]() -> int {
                                       row.thrower();
                                       // Never reached, since every thrower throws, but it would
                                       // show as 7 instead of -1 if one did not.
                                       return 7;
                                   }),
                  -1)
            << row.what;
        EXPECT_FALSE(ofs::at_boundary(nullptr, "find_thing", [&] { row.thrower(); })) << row.what;
        EXPECT_EQ(logger.lines().size(), 2u) << row.what;
        EXPECT_TRUE(logger.has_text(row.logged)) << row.what;
    }
}

TEST(Boundary, ACallableContextIsAskedOnlyForAFailure) {
    ofs_test::CaptureLogger logger;
    int asked = 0;
    // The context may be a callable instead of a pointer; this one counts its calls and answers
    // null, and the failures below are still logged.
    auto context = [&asked]() -> const Logging::ILoggerContext* {
        ++asked;
        return nullptr;
    };
    EXPECT_EQ(ofs::at_boundary(context, "op", -1, [] { return 7; }), 7);
    EXPECT_TRUE(ofs::at_boundary(context, "op", [] {}));
    EXPECT_EQ(asked, 0) << "nothing to log, nothing asked";
    EXPECT_EQ(ofs::at_boundary(context, "op", -1, []() -> int { throw std::bad_alloc(); }), -1);
    EXPECT_FALSE(ofs::at_boundary(context, "op", [] { throw 42; }));
    // One question for each of the two failures, whichever form of the call met them.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(logger.lines().size(), 2u);
}

}  // namespace
