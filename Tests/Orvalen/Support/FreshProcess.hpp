#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// In the child: runs `body`, prints the failures of its assertions and exits with 1 if
// there were any, else 0.
template <class Body> [[noreturn]] void runCollectingFailures(Body& body) {
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter collect(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        body();
    }
    int failures = 0;
    for (int i = 0; i < results.size(); ++i) {
        const auto& result = results.GetTestPartResult(i);
        if (result.failed()) {
            ++failures;
            std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?",
                         result.line_number(), result.message());
        }
    }
    std::exit(failures == 0 ? 0 : 1);
}

// Runs `body` in a new process started from scratch; its failed assertions fail the
// test. The theme's values are made once per process, so a test that needs them made
// under its own conditions makes them there.
template <class Body> void inFreshProcess(Body body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runCollectingFailures(body), testing::ExitedWithCode(0), "");
}
