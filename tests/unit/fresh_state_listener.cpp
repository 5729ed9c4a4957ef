// Every unit test starts from the program's state at start-up, also when several run in
// one process (a filter, a debugger, a repeat): the rooms' resets run before each test.
#include "shell/reset_state.h"

#include <gtest/gtest.h>

namespace {

struct ResetBeforeEachTest : ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { reset_all_state(); }
};

// The listener list owns what is appended to it.
const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
    return true;
}();

} // namespace
