// The rows of the Changes window: each field whose value differs from the file as read,
// named with the words its menu shows, grouped in the main menu's order, with the values
// before and after; the other program's changes to the file beside the sysop's own.
#pragma once
#include "settings/field_table.h"

#include <string>
#include <vector>

struct ChangeRow {
    std::string text;        // e.g. "Session control: Caller ring  open -> blocked"
    std::string description; // for the description line while the bar is on the row
    std::vector<int> fields; // indexes into FIELDS that the row stands for
    bool theirs = false;     // another program's change: shown, not reverted here
};

// What the other program did to the file, when it changed it: its settings as they are
// now (theirs), or that the file is gone or can't be read.
struct TheirSide {
    enum State { unchanged, changed, gone, unreadable } state = unchanged;
    FieldValues values;       // changed: the settings the file holds now
    std::vector<int> clashes; // changed: fields changed there and here, differently
};

// The rows for base (the settings as read), ours (as they stand) and their side: per
// menu item, the sysop's row, then the other program's; the bytes no menu shows count
// in one row of theirs at the end.
std::vector<ChangeRow> change_rows(const FieldValues& base, const FieldValues& ours,
                                   const TheirSide& their);

// Puts the fields of a row of the sysop's back to their values in base. The byte the save
// writes after the paths goes back too when a path does, so that a field reverted saves
// as it was read.
void revert_row(const ChangeRow& row, const FieldValues& base);
