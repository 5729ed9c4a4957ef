// The three-way merge of settings, field by field over the field table: what the
// settings were when read (base), what another program made of the file since (theirs),
// and what this program would write (ours). Records are compared as a save would write
// them, so the version, the word at offset 12 and the packing of the paths, which every
// save rewrites, never count as changes.
#pragma once
#include "settings/compare_and_swap.h"
#include "settings/field_table.h"

#include <vector>

// Keeps the working variables as they are before a load: where a file's bytes don't say
// (a path stored empty, a file too old to take), a load leaves them as they were.
void remember_values_before_load();

// The values a save with no edits would write after loading state's bytes (a missing or
// unreadable file: what a load of no file leaves). The working variables and the record
// are left as they were.
FieldValues values_of_disk_state(const DiskState& state);

// Forgets the values kept before the last load.
void reset_record_merge_state();

struct FieldMerge {
    FieldValues merged;             // every keyed field: the merge, ours where in conflict
    std::vector<int> conflicts;     // indexes into FIELDS changed both ways, differently
    std::vector<int> changed_there; // indexes into FIELDS that theirs changed
};

// Per field: changed on one side only, that side; the same new value on both, that value;
// different new values on both, a conflict. The byte after the paths is never a conflict:
// it is whatever the string area left there, so ours stands when both moved it.
FieldMerge merge_fields(const FieldValues& base, const FieldValues& theirs,
                        const FieldValues& ours);
