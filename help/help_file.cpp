// Finding the help file: every candidate is reached by the settings file's walk, so that no
// link another user could have planted is followed; one in the current directory must
// also belong to the user or root, since whoever owns it chooses what the help tells the
// sysop to do. Only a regular file with something in it and not on the proc or sys file
// system is read, and no more of it than its size when it was opened.
#include "help/help_file.h"

#include "help/help_viewer.h"
#include "safekeeping/file_systems.h"
#include "safekeeping/settings_location.h"
#include "ui/window.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

HelpFileChoice help_file_choice;

namespace {

// The note's size and place: rows of 50 cells from column 15, row 8.
constexpr int NOTE_CELLS = 50;
constexpr int NOTE_ROWS = 8;
constexpr int NOTE_INDENT = 3;
constexpr int NOTE_BYTES = NOTE_CELLS + 1;

char note_texts[NOTE_ROWS][NOTE_BYTES];
MenuItem note_items[NOTE_ROWS];
bool note_shown = false;

} // namespace

Window help_file_note_box = {.left = 15,
                             .top = 8,
                             .width = NOTE_CELLS,
                             .height = 0,
                             .kind = KIND_MESSAGE,
                             .items = note_items};

namespace {

const StartRecords NOTE_WINDOWS = start_records({&help_file_note_box});

// A file that may be read as help, opened from fd; null (fd closed) with reason set
// otherwise.
FILE* take_if_readable(int fd, std::string& reason) {
    struct stat info {};
    struct statfs place {};
    const char* refusal = nullptr;
    if (fstat(fd, &info) != 0 || fstatfs(fd, &place) != 0) {
        reason = std::string("it can't be looked at: ") + std::strerror(errno);
    } else if ((refusal = help_file_refusal(info.st_mode, info.st_size, long(place.f_type)))) {
        reason = refusal;
    } else {
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
            if (FILE* f = fdopen(fd, "rb")) {
                help_file_bytes =
                    info.st_size < HELP_FILE_LIMIT ? long(info.st_size) : HELP_FILE_LIMIT;
                return f;
            }
        }
        reason = std::string("it can't be read: ") + std::strerror(errno);
    }
    close(fd);
    return nullptr;
}

// Opens path as help. A missing file is no reason to report (reason stays empty); with
// mine_only, a file that belongs to someone other than the user or root is refused.
FILE* open_candidate(const std::string& path, NameLookup lookup, bool mine_only,
                     std::string& reason, std::string& used) {
    reason.clear();
    SettingsLocation where;
    const int fd = open_for_reading(path.c_str(), where, O_RDONLY | O_NONBLOCK | O_NOCTTY, lookup);
    if (fd < 0) {
        const int error = errno;
        if (where.unsafe_link)
            reason =
                where.refused_link + " is a link of " + user_name(where.refused_link_owner) + "'s";
        else if (where.ambiguous)
            reason = "two or more names differ from it only in case";
        else if (error == ELOOP)
            reason = "it is a symbolic link";
        else if (error != ENOENT && error != ENOTDIR)
            reason = std::string("it can't be opened: ") + std::strerror(error);
        return nullptr;
    }
    struct stat info {};
    if (mine_only && fstat(fd, &info) == 0 && info.st_uid != geteuid() && info.st_uid != 0) {
        reason = "it belongs to " + user_name(info.st_uid);
        close(fd);
        return nullptr;
    }
    // The name as found: in another case, when that is how it was found.
    used = path;
    if (!where.found_as.empty()) used = path.substr(0, path.rfind('/') + 1) + where.found_as;
    return take_if_readable(fd, reason);
}

// The directory that holds the running program, with a trailing slash; empty when the
// system does not tell.
std::string program_directory() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || length >= ssize_t(sizeof path)) return {};
    std::string exe(path, size_t(length));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

// text as the note's row shows it: printable ASCII, anything else as '?', cut to cells from
// its end behind "..." when longer.
std::string row_text(const std::string& text, size_t cells) {
    std::string shown = text;
    if (shown.size() > cells) shown = "..." + shown.substr(shown.size() - (cells - 3));
    for (char& c : shown)
        if (c < ' ' || c > '~' || c == '~' || c == '&') c = '?';
    return shown;
}

void set_note_row(int row, const std::string& text) {
    std::snprintf(note_texts[row], NOTE_BYTES, "%-*s", NOTE_CELLS, text.c_str());
    note_items[row] = {note_texts[row], ITEM_PLAIN, nullptr, nullptr};
}

} // namespace

const char* help_file_refusal(mode_t mode, off_t size, long file_system) {
    if (!S_ISREG(mode)) return "it is not a regular file";
    if (size <= 0) return "it is empty";
    if (file_system == PROC_FILE_SYSTEM) return "it is on the proc file system";
    if (file_system == SYS_FILE_SYSTEM) return "it is on the sys file system";
    return nullptr;
}

void reset_help_file_state() {
    help_file_choice = HelpFileChoice{};
    note_shown = false;
    std::memset(note_texts, 0, sizeof note_texts);
    for (MenuItem& item : note_items) item = MenuItem{};
    reset_windows(NOTE_WINDOWS);
}

void open_help_file(const char* name) {
    if (help_file) {
        std::fclose(help_file);
        help_file = nullptr;
    }
    help_file_bytes = HELP_FILE_LIMIT;
    help_file_choice = HelpFileChoice{};
    note_shown = false;
    if (!name || !*name) return;
    // A name with a directory in it is taken as given; a bare one is the user's own in the
    // current directory, and in another case too when it isn't there as given.
    const bool bare = std::strchr(name, '/') == nullptr;
    const NameLookup lookup = bare ? NameLookup::or_case_variant : NameLookup::exact;
    std::string reason;
    help_file = open_candidate(name, lookup, true, reason, help_file_choice.used);
    if (help_file) return;
    help_file_choice.used.clear();
    if (!reason.empty()) {
        help_file_choice.passed_over = name;
        help_file_choice.reason = reason;
    }
    if (!bare) return;
    // Where the program was installed: next to the executable (a build tree), in the data
    // directory as seen from the executable's (an installed tree, wherever it was moved),
    // then in the data directory compiled in.
    const std::string beside = program_directory();
    std::vector<std::string> places;
    if (!beside.empty()) {
        places.push_back(beside + name);
        places.push_back(beside + TAMSETUP_DATA_FROM_BIN + "/" + name);
    }
    places.push_back(std::string(TAMSETUP_DATA_DIR) + "/" + name);
    for (const std::string& place : places) {
        help_file = open_candidate(place, NameLookup::or_case_variant, false, reason,
                                   help_file_choice.used);
        if (help_file) return;
        help_file_choice.used.clear();
    }
}

void show_help_file_note() {
    if (note_shown || help_file_choice.passed_over.empty()) return;
    note_shown = true;
    const std::string indent(NOTE_INDENT, ' ');
    const size_t room = NOTE_CELLS - NOTE_INDENT - 1;
    int row = 0;
    set_note_row(row++, "");
    set_note_row(row++, " This help file was passed over:");
    set_note_row(row++, indent + row_text(help_file_choice.passed_over, room));
    set_note_row(row++, indent + row_text(help_file_choice.reason, room));
    set_note_row(row++, help_file ? " The installed help file is shown instead."
                                  : " No installed help file was found either.");
    set_note_row(row++, "");
    set_note_row(row++, " Press any key to continue.");
    set_note_row(row++, "");
    help_file_note_box.height = int16_t(row);
    show_message(&help_file_note_box);
}
