// The settings file's watch: inotify on the directory fixed at load (for the name being
// created, moved in, deleted or moved away) and on the file itself (closed after a write,
// its attributes or link count changed), set again on each new file at the name. The
// events are only read here, where the terminal's wait found them; the look at the file
// waits for the idle hook, so that nothing is drawn on a blanked screen.
#include "shell/disk_watch.h"

#include "input/idle_wait.h"
#include "safekeeping/file_systems.h"
#include "settings/settings_file.h"
#include "shell/main_screen.h"
#include "terminal/terminal.h"

#include <cerrno>
#include <string>
#include <unistd.h>
#include <vector>

// A system without inotify watches by the minute alone, as where notification fails.
#if __has_include(<sys/inotify.h>)
#include <sys/inotify.h>
#define TAMSETUP_HAVE_INOTIFY 1
#else
#define TAMSETUP_HAVE_INOTIFY 0
#endif

int disk_looks;
bool disk_watch_notifies = true;

namespace {

#if TAMSETUP_HAVE_INOTIFY
constexpr uint32_t DIRECTORY_EVENTS =
    IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t FILE_EVENTS = IN_CLOSE_WRITE | IN_ATTRIB;
#endif

WatchKind kind = WatchKind::none;
int notify_fd = -1;
int directory_watch = -1;
int file_watch = -1;
bool look_due = false;
bool start_pending = false; // start_disk_watch_when_shown has asked for the start
int32_t minute_seen = 0;    // the clock's due second when the hook last ran

// File systems whose files other machines write without this one being told: the magic
// numbers statfs gives them.
bool is_network_file_system(int dir_fd) {
    struct statfs info {};
    if (fstatfs(dir_fd, &info) != 0) return true; // unknown: looked at each minute too
    switch (static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFul) {
    case 0x6969ul:     // NFS
    case 0x517Bul:     // SMB
    case 0xFF534D42ul: // CIFS
    case 0xFE534D42ul: // SMB2
    case 0x73757245ul: // Coda
    case 0x5346414Ful: // AFS
    case 0x6B414653ul: // kAFS
    case 0x01021997ul: // 9P
    case 0x65735546ul: // FUSE (sshfs and the like)
    case 0x00C36400ul: // Ceph
    case 0x01161970ul: // GFS2
    case 0x7461636Ful: // OCFS2
    case 0x0BD00BD0ul: // Lustre
    case 0x564Cul:     // NCP
        return true;
    default:
        return false;
    }
}

std::string directory_name() {
    return "/proc/self/fd/" + std::to_string(loaded_settings.location.dir_fd);
}

// The watch on the file now at the name (none when there is none); the watch on a file
// that was replaced goes.
void watch_file() {
#if TAMSETUP_HAVE_INOTIFY
    const std::string path = directory_name() + "/" + loaded_settings.location.name;
    const int watch = inotify_add_watch(notify_fd, path.c_str(), FILE_EVENTS | IN_DONT_FOLLOW);
    if (file_watch >= 0 && watch != file_watch) inotify_rm_watch(notify_fd, file_watch);
    file_watch = watch;
#endif
}

void stop_notification() {
    if (notify_fd >= 0) {
        if (terminal) terminal->unwatch_descriptor(notify_fd);
        close(notify_fd);
    }
    notify_fd = directory_watch = file_watch = -1;
}

// Where notification fails or ends, the minute takes over.
void fall_back_to_minutes() {
    stop_notification();
    kind = WatchKind::minutely;
}

bool start_notification() {
    const SettingsLocation& where = loaded_settings.location;
    if (!terminal || !disk_watch_notifies || where.dir_fd < 0 || where.name.empty()) return false;
#if !TAMSETUP_HAVE_INOTIFY
    return false;
#else
    notify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify_fd < 0) return false;
    directory_watch =
        inotify_add_watch(notify_fd, directory_name().c_str(), DIRECTORY_EVENTS | IN_ONLYDIR);
    if (directory_watch < 0) {
        stop_notification();
        return false;
    }
    watch_file();
    terminal->watch_descriptor(notify_fd);
    return true;
#endif
}

#if TAMSETUP_HAVE_INOTIFY

// One event: whether it concerns the file; a new file at the name is watched afresh.
bool concerns_file(const inotify_event& e, bool& new_file) {
    if (e.mask & IN_Q_OVERFLOW) return true; // events were lost: look anyway
    if (e.wd == directory_watch) {
        if (e.mask & IN_IGNORED) {
            directory_watch = -1;
            return true;
        }
        if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) return true;
        if (e.len == 0 || loaded_settings.location.name != e.name) return false;
        if (e.mask & (IN_CREATE | IN_MOVED_TO)) new_file = true;
        return true;
    }
    if (e.wd == file_watch) {
        if (e.mask & IN_IGNORED) file_watch = -1;
        return (e.mask & (FILE_EVENTS | IN_IGNORED)) != 0;
    }
    return false;
}
#endif

} // namespace

void reset_disk_watch_state() {
    stop_notification();
    disk_watch_notifies = true;
    kind = WatchKind::none;
    look_due = false;
    start_pending = false;
    minute_seen = 0;
    disk_looks = 0;
}

void start_disk_watch() {
    stop_notification();
    start_pending = false;
    look_due = false;
    minute_seen = 0;
    if (!start_notification()) {
        kind = WatchKind::minutely;
    } else {
        kind = is_network_file_system(loaded_settings.location.dir_fd) ? WatchKind::both
                                                                       : WatchKind::notified;
    }
    descriptor_ready_hook = read_disk_watch_events;
}

WatchKind disk_watch_kind() {
    return kind;
}

void start_disk_watch_when_shown() {
    stop_notification();
    kind = WatchKind::none;
    look_due = false;
    start_pending = true;
}

int64_t disk_watch_due() {
    return start_pending ? wall_seconds() : clock_due();
}

void read_disk_watch_events() {
    if (notify_fd < 0) return;
#if TAMSETUP_HAVE_INOTIFY
    alignas(inotify_event) char buffer[4096];
    bool new_file = false;
    for (;;) {
        const ssize_t got = read(notify_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) break;
        if (got <= 0) { // the descriptor is of no more use
            fall_back_to_minutes();
            look_due = true;
            return;
        }
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (concerns_file(*e, new_file)) look_due = true;
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    if (directory_watch < 0) {
        // The directory itself went away or can no longer be watched.
        fall_back_to_minutes();
        look_due = true;
        return;
    }
    if (new_file) watch_file();
#endif
}

DiskState look_for_disk_change() {
    ++disk_looks;
    DiskState now = look_at_disk();
    const bool changed = !same_disk_state(now, expected_disk_state());
    if (changed != settings_changed_on_disk) {
        settings_changed_on_disk = changed;
        redraw_name_row();
    }
    return now;
}

void disk_watch_idle() {
    if (start_pending) {
        // Watched from now on; what happened to the file before is seen by looking.
        start_disk_watch();
        look_due = true;
    }
    show_clock();
    // The clock's next due second moves on when its minute has turned.
    const bool minute_turned = clock_next_update != minute_seen && minute_seen != 0;
    minute_seen = clock_next_update;
    const bool by_minute = kind == WatchKind::minutely || kind == WatchKind::both;
    if (look_due || (by_minute && minute_turned)) {
        look_due = false;
        look_for_disk_change();
    }
}
