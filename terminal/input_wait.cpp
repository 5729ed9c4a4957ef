// The terminal's sleep, with an epoll set and a timer descriptor where the system has
// them (input_wait.h says why), else with poll and its timeout.
#include "terminal/input_wait.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <unistd.h>

#if defined(__linux__) && !defined(TAMSETUP_PRETEND_MISSING)
#define TAMSETUP_HAVE_EPOLL 1
#include <sys/epoll.h>
#include <sys/timerfd.h>
#else
#define TAMSETUP_HAVE_EPOLL 0
#endif

namespace {

int64_t wall_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

WaitFound poll_wait(int terminal_fd, int wake_fd, const std::vector<int>& watched, int64_t due_ms,
                    int hold_ms, std::vector<int>& ready) {
    int timeout = -1;
    if (due_ms >= 0) {
        const int64_t left = due_ms - wall_ms();
        timeout = int(std::clamp<int64_t>(left, 0, INT32_MAX));
    }
    const bool hold_first = hold_ms >= 0 && (timeout < 0 || hold_ms < timeout);
    if (hold_first) timeout = hold_ms;
    // poll passes over a descriptor of -1.
    static std::vector<struct pollfd> fds; // kept, so that a wait allocates nothing
    fds.assign({{terminal_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}});
    for (int fd : watched) fds.push_back({fd, POLLIN, 0});
    const int found = poll(fds.data(), nfds_t(fds.size()), timeout);
    WaitFound f;
    f.terminal = found > 0 && fds[0].revents != 0;
    f.woken = found > 0 && (fds[1].revents & POLLIN);
    for (size_t k = 2; found > 0 && k < fds.size(); ++k)
        if (fds[k].revents) ready.push_back(fds[k].fd);
    f.due = found == 0 && !hold_first;
    return f;
}

#if TAMSETUP_HAVE_EPOLL

// The descriptors registered with the epoll set, as they were when last registered.
struct WaitSet {
    int epoll_fd = -1;
    int timer_fd = -1;
    bool unusable = false; // the set or the timer could not be made: poll instead
    int terminal_fd = -1;
    int wake_fd = -1;
    std::vector<int> watched;
    unsigned generation = 0;
    bool watched_known = false;
    int64_t armed_ms = -1; // when the timer fires; -1: not armed
};
WaitSet set;

void add(int fd) {
    if (fd < 0) return;
    struct epoll_event e = {};
    e.events = EPOLLIN;
    e.data.fd = fd;
    epoll_ctl(set.epoll_fd, EPOLL_CTL_ADD, fd, &e);
}

// Taking out a descriptor that has been closed meanwhile fails, harmlessly: closing it
// took it out already.
void remove(int fd) {
    if (fd >= 0) epoll_ctl(set.epoll_fd, EPOLL_CTL_DEL, fd, nullptr);
}

void replace(int& registered, int fd) {
    if (registered == fd) return;
    remove(registered);
    add(fd);
    registered = fd;
}

bool open_set() {
    if (set.epoll_fd >= 0) return true;
    if (set.unusable) return false;
    set.epoll_fd = epoll_create1(EPOLL_CLOEXEC);
    set.timer_fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (set.epoll_fd < 0 || set.timer_fd < 0) {
        close_input_wait();
        set.unusable = true;
        return false;
    }
    add(set.timer_fd);
    return true;
}

// Registers what this wait watches: the terminal and the wake pipe when their descriptors
// changed, the program's own whenever their list has changed (all of them again, since a
// descriptor closed and opened again under its number has left the set).
void register_descriptors(int terminal_fd, int wake_fd, const std::vector<int>& watched,
                          unsigned generation) {
    replace(set.terminal_fd, terminal_fd);
    replace(set.wake_fd, wake_fd);
    if (set.watched_known && generation == set.generation && watched == set.watched) return;
    for (int fd : set.watched) remove(fd);
    for (int fd : watched) add(fd);
    set.watched = watched;
    set.generation = generation;
    set.watched_known = true;
}

// Arms the timer for due_ms unless it fires no later already; a timer that fires early,
// for a time that has since moved later, only wakes the wait to be armed again.
void arm(int64_t due_ms) {
    if (due_ms < 0 || (set.armed_ms >= 0 && set.armed_ms <= due_ms)) return;
    struct itimerspec when = {};
    when.it_value.tv_sec = time_t(due_ms / 1000);
    when.it_value.tv_nsec = long(due_ms % 1000) * 1000000;
    // Setting the clock ends the wait too, so that the program works out its times afresh.
    timerfd_settime(set.timer_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr);
    set.armed_ms = due_ms;
}

// The timer has fired, or the clock was set: the timer is no longer armed.
bool clock_was_set() {
    uint64_t expirations = 0;
    const ssize_t n = read(set.timer_fd, &expirations, sizeof expirations);
    set.armed_ms = -1;
    return n < 0 && errno == ECANCELED;
}

#endif

} // namespace

WaitFound wait_readable_or_due(int terminal_fd, int wake_fd, const std::vector<int>& watched,
                               unsigned watched_generation, int64_t due_ms, int hold_ms,
                               std::vector<int>& ready) {
    ready.clear();
#if TAMSETUP_HAVE_EPOLL
    if (open_set()) {
        register_descriptors(terminal_fd, wake_fd, watched, watched_generation);
        for (;;) {
            arm(due_ms);
            struct epoll_event events[8];
            const int found = epoll_wait(set.epoll_fd, events, 8, hold_ms < 0 ? -1 : hold_ms);
            WaitFound f;
            bool timer = false;
            for (int k = 0; k < found; ++k) {
                const int fd = events[k].data.fd;
                if (fd == set.timer_fd)
                    timer = true;
                else if (fd == terminal_fd)
                    f.terminal = true;
                else if (fd == wake_fd)
                    f.woken = true;
                else if (std::find(watched.begin(), watched.end(), fd) != watched.end())
                    ready.push_back(fd);
            }
            if (timer) f.due = clock_was_set() || (due_ms >= 0 && wall_ms() >= due_ms);
            // A timer armed for an earlier time than this wait's has only woken it.
            if (found > 0 && !f.terminal && !f.woken && !f.due && ready.empty()) continue;
            return f;
        }
    }
#else
    (void)watched_generation;
#endif
    return poll_wait(terminal_fd, wake_fd, watched, due_ms, hold_ms, ready);
}

void close_input_wait() {
#if TAMSETUP_HAVE_EPOLL
    if (set.epoll_fd >= 0) close(set.epoll_fd);
    if (set.timer_fd >= 0) close(set.timer_fd);
    set = WaitSet{};
#endif
}
