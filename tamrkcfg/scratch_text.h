// Where tamrkcfg edit keeps the text the user edits, and a text it keeps for the user: a
// directory of its own, made by mkdtemp (mode 0700) under $TMPDIR or /tmp, that nobody
// else can enter. Each file in it is made new (O_EXCL) and written through the
// descriptor that made it, and read back by name inside the directory, never through a
// link: an editor may replace the file (sed -i does), so its first descriptor could hold
// stale text. The directory is held open, so that what this program reads and writes
// there stays in it whatever is renamed on the way; the editor, which opens its file by
// name, is given that name only where nobody else could rename a directory on the way.
#pragma once
#include <string>
#include <vector>

// The text the editor opens, and a text kept for the user when nothing could be written.
constexpr char SCRATCH_TEXT_NAME[] = "tamrkcfg-edit.txt";
constexpr char KEPT_TEXT_NAME[] = "tamrkcfg-kept.txt";

struct ScratchDirectory {
    std::string path;              // as made, $TMPDIR/tamrkcfg-XXXXXX; for messages
    int fd = -1;                   // the directory, held open until it is given up
    std::vector<std::string> made; // the files made in it that go when it goes
    std::vector<std::string> kept; // the files made in it that stay for the user
};

// Makes the directory. Returns false with error set when it can't be made, or what was
// opened at its name is not the directory just made.
bool make_scratch_directory(ScratchDirectory& dir, std::string& error);

// Whether the directory's name can be given to the editor: every directory on the way to
// it from / (its name resolved, links and all, to the one held open) may be written by
// nobody but its owner and root, or is sticky, so that nobody else can rename the
// directory away and put one of their own, holding a link, at its name while the editor
// runs. On true, dir.path becomes that resolved name; on false, why says which directory
// fails.
bool scratch_name_is_steady(ScratchDirectory& dir, std::string& why);

// The name of a file in the directory, as a message gives it.
std::string scratch_path(const ScratchDirectory& dir, const char* name);

// Writes text to a new file called name in the directory (one this program made there
// before is removed first, whatever the editor made of it), through the descriptor that
// made it. A kept file stays when the directory is given up. Returns false with error set.
bool write_scratch_file(ScratchDirectory& dir, const char* name, const std::string& text, bool kept,
                        std::string& error);

// Reads the file called name in the directory: a regular file only, never through a
// link, at most READ_LIMIT bytes. Returns false with error set.
bool read_scratch_file(const ScratchDirectory& dir, const char* name, std::string& text,
                       std::string& error);

// Removes the files this program made there (not the kept ones), then the directory when
// nothing else is left in it: an editor's own files (vim's swap file .NAME.swp, a backup)
// are the user's, to recover from, and stay where they are, the directory with them.
// Returns true when nothing but kept files is left: false says that the editor's own
// files are there.
bool give_up_scratch_directory(ScratchDirectory& dir);

// A test seam: when set, called with "read" before a file is read back and with "write"
// before a file made earlier is made anew, so that a test can swap the name meanwhile.
extern void (*scratch_file_hook)(const char* moment);
