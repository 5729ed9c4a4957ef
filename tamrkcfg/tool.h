// What the commands of tamrkcfg share: the exit codes, the settings file named by -f,
// loading settings from a file or a text through the editor's loader, and the one place
// where the file is written, through the editor's save.
#pragma once
#include "safekeeping/settings_location.h"
#include "settings/field_table.h"

#include <cstddef>
#include <string>
#include <vector>

constexpr int EXIT_SAME = 0;
constexpr int EXIT_DIFFERENT = 1; // different, findings, or would change
constexpr int EXIT_TROUBLE = 2;   // usage or I/O error
constexpr int EXIT_CHANGED = 3;   // the file changed on disk under us: nothing written
constexpr int EXIT_PARTLY = 4;    // a write in place failed part way: may be partly written

// -f, "tamrk.inf" when not given; once the default is loaded, the name it was found
// under (TAMRK.INF from a DOS drive).
extern const char* settings_file_name;

// How the settings name is looked up: the default in another case too, a name given
// exactly as given.
NameLookup settings_file_lookup();

// Names joined by ", " for a message, each shown as shown_text shows it.
std::string name_list(const std::vector<std::string>& names);

// Writes text to standard output at once, with no stdio buffer to set up: a command that
// prints one answer and ends pays for no more than its write. Errors are not reported,
// as with a buffered write that fails at exit.
void print_out(const std::string& text);

// Prints "tamrkcfg: what: reason" on standard error and returns EXIT_TROUBLE. what (a file
// name, a key) is shown through shown_text; reason is the program's own words, and a name
// or a text from outside that it holds must have been through shown_text already.
int trouble(const std::string& what, const std::string& reason);

// The most of a text, or of a file this program reads itself (standard input, diff's
// files, --base), that is read: a text of the whole record is a few KiB and a settings
// file 843 bytes, so this is far more than either holds, and an endless input (/dev/zero,
// a pipe that never ends) fails at it instead of filling memory.
constexpr size_t READ_LIMIT = 1024 * 1024;

// All that is left to read on fd, up to READ_LIMIT bytes. Returns false with error set
// when a read fails or the input goes on past the limit.
bool read_all(int fd, std::string& content, std::string& error);

// The whole of a file, or of standard input for "-", up to READ_LIMIT bytes. Returns false
// with error set when it can't be read or goes on past the limit.
bool read_whole(const char* name, std::string& content, std::string& error);

// Loads the settings file called name ("-": standard input) through the editor's loader
// into the working variables and the record. Returns false with error set when there is
// nothing to read: no file, an unreadable one, not a regular file, a link not followed.
bool load_settings_file(const char* name, std::string& error);

// The settings a name holds, a settings file or a text form ("-": standard input), told
// apart by is_text_form. Keys a text leaves out keep the values of defaults.
bool read_settings_source(const char* name, const FieldValues& defaults, FieldValues& values,
                          std::string& error);

// The values of a new settings file.
FieldValues default_values();

// Prints the errors of a text as "tamrkcfg: name:line: key: message".
void report_text_errors(const char* name, const std::vector<struct TextError>& errors);

struct WriteOptions {
    bool dry_run = false;   // -n
    bool verbose = false;   // -v
    bool force = false;     // --force
    bool any_value = false; // --any-value: values the editor's fields can't show
};

// How a writing command treats the file it writes.
enum TargetUse {
    CHANGE_TARGET,  // set, reset, edit: it must exist and be read
    REPLACE_TARGET, // load: its old values are only compared; a missing file is made
    NEW_TARGET,     // new: it must not exist (unless forced)
};

// Loads the file a writing command changes, refusing (with the reason printed) what the
// editor would warn about unless forced. old receives its values. Returns false with the
// exit status in status.
bool open_target(TargetUse use, const WriteOptions& options, FieldValues& old, int& status);

// Ends every writing command: the working variables now hold the settings to write over
// the file as it was just before the write (as open_target loaded it, or as edit's merge
// took it in). Writes only when a byte would change; -v names each key whose stored bytes
// change, -n only answers whether anything would change.
int finish_write(const WriteOptions& options);

// A value a person gave: a bare path is taken as typed, a quoted one as the text form
// writes it; either gets the editor's tidying, and other values the editor's ranges.
std::string parse_typed(const Field& field, const std::string& text, std::string& value);
