// Standard output taken from the moment one is made until take() or its end,
// for a test to read what the game said. The test framework says a failure on
// standard output: one said while it is taken is said again, with all the
// text taken, once it ends (take() or a return by ASSERT), so every failure
// says what failed. Costs the text taken, held in a temporary file.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <string>

class CapturedStdout {
public:
    CapturedStdout() : _firstPart(partCount()) { testing::internal::CaptureStdout(); }
    ~CapturedStdout()
    {
        if (!_taken)
            take();
    }
    CapturedStdout(const CapturedStdout&) = delete;
    CapturedStdout& operator=(const CapturedStdout&) = delete;

    // Ends the capture and gives the text taken.
    std::string take()
    {
        _taken = true;
        const std::string text = testing::internal::GetCapturedStdout();
        const testing::TestResult* result = currentResult();
        for (int i = _firstPart; result != nullptr && i < result->total_part_count(); ++i) {
            if (result->GetTestPartResult(i).failed()) {
                std::cout << "[ FAILURE  ] said while standard output was taken; all it took:\n"
                          << text << (text.empty() || text.back() == '\n' ? "" : "\n")
                          << "[ FAILURE  ] end of the text taken" << std::endl;
                break;
            }
        }
        return text;
    }

private:
    static const testing::TestResult* currentResult()
    {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        return test != nullptr ? test->result() : nullptr;
    }
    static int partCount()
    {
        const testing::TestResult* result = currentResult();
        return result != nullptr ? result->total_part_count() : 0;
    }

    int _firstPart;
    bool _taken = false;
};
