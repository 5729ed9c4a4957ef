// The terminal's sleep: what wakes it and what doesn't, across waits that keep their
// registrations and their timer from one to the next.
#include "terminal/input_wait.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

namespace {

int64_t wall_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A descriptor that becomes readable after ms milliseconds.
int readable_after(int ms) {
    const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    struct itimerspec when = {};
    when.it_value.tv_sec = ms / 1000;
    when.it_value.tv_nsec = long(ms % 1000) * 1000000;
    timerfd_settime(fd, 0, &when, nullptr);
    return fd;
}

class InputWait : public ::testing::Test {
  protected:
    int terminal[2] = {-1, -1}; // stands in for a terminal nobody types on
    std::vector<int> ready;
    unsigned generation = 0;

    void SetUp() override {
        close_input_wait();
        ASSERT_EQ(pipe(terminal), 0);
    }
    void TearDown() override {
        close_input_wait();
        close(terminal[0]);
        close(terminal[1]);
    }
    WaitFound wait(const std::vector<int>& watched, int64_t due_ms, int hold_ms = -1) {
        return wait_readable_or_due(terminal[0], -1, watched, generation, due_ms, hold_ms, ready);
    }
    // A wait that returns at once with fd readable, leaving the timer armed for due_ms.
    void arm_with_ready_wait(int64_t due_ms) {
        int now_readable[2];
        ASSERT_EQ(pipe(now_readable), 0);
        ASSERT_EQ(write(now_readable[1], "x", 1), 1);
        ++generation;
        const WaitFound f = wait({now_readable[0]}, due_ms);
        EXPECT_FALSE(f.due);
        EXPECT_EQ(ready, std::vector<int>{now_readable[0]});
        close(now_readable[0]);
        close(now_readable[1]);
        ++generation;
    }
};

TEST_F(InputWait, TheTerminalWakesItAndIsNoDescriptorOfTheProgramsOwn) {
    ASSERT_EQ(write(terminal[1], "k", 1), 1);
    const WaitFound f = wait({}, wall_ms() + 5000);
    EXPECT_TRUE(f.terminal);
    EXPECT_FALSE(f.due);
    EXPECT_TRUE(ready.empty());
}

TEST_F(InputWait, DueTimeEndsTheWaitNotBefore) {
    const int64_t due = wall_ms() + 60;
    const WaitFound f = wait({}, due);
    EXPECT_TRUE(f.due);
    EXPECT_GE(wall_ms(), due);
}

// The timer stays armed for the first wait's time; a later wait with a later time must
// sleep on past it, and one with no time at all must not end when it fires.
TEST_F(InputWait, AnEarlierWaitsTimeEndsNoLaterWait) {
    arm_with_ready_wait(wall_ms() + 30);
    const int64_t due = wall_ms() + 200;
    const WaitFound later = wait({}, due);
    EXPECT_TRUE(later.due);
    EXPECT_GE(wall_ms(), due);

    arm_with_ready_wait(wall_ms() + 30);
    const int own = readable_after(200);
    ++generation;
    const WaitFound untimed = wait({own}, -1);
    EXPECT_FALSE(untimed.due);
    EXPECT_EQ(ready, std::vector<int>{own});
    close(own);
}

// A wait with an earlier time than the one armed must wake at its own.
TEST_F(InputWait, ALaterWaitsEarlierTimeIsKept) {
    arm_with_ready_wait(wall_ms() + 20000);
    const int64_t start = wall_ms();
    const WaitFound f = wait({}, start + 50);
    EXPECT_TRUE(f.due);
    EXPECT_LT(wall_ms() - start, 10000) << "slept to the earlier wait's time";
}

// A descriptor closed and a new one opened under the same number: the new one is watched,
// though the list of numbers reads the same as before.
TEST_F(InputWait, ADescriptorOpenedAgainUnderItsNumberIsWatched) {
    int first[2];
    ASSERT_EQ(pipe(first), 0);
    const int number = first[0];
    ++generation;
    EXPECT_TRUE(wait({number}, wall_ms() + 20).due);
    close(first[0]);
    close(first[1]);
    const int again = readable_after(10);
    ASSERT_EQ(again, number) << "the system gave another number: nothing to show";
    ++generation;
    const WaitFound f = wait({again}, wall_ms() + 3000);
    EXPECT_FALSE(f.due);
    EXPECT_EQ(ready, std::vector<int>{again});
    close(again);
}

// The hold for a started escape sequence ends the sleep without making it due.
TEST_F(InputWait, HoldEndsTheSleepWithoutTheTimeBeingDue) {
    const WaitFound f = wait({}, wall_ms() + 5000, 30);
    EXPECT_FALSE(f.due);
    EXPECT_FALSE(f.terminal);
    EXPECT_TRUE(ready.empty());
}

} // namespace
