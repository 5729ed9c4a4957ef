// The Changes window's rows: the menus' items in the main menu's order, each over the
// fields of the field table it edits, their values written as the menus show them.
#include "shell/change_rows.h"

#include "settings/config_record.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// A row of a menu as the Changes window names it, and the fields behind it (a day of the
// ring schedule stands for both of its planes).
struct Item {
    const char* group;
    const char* label;
    // The second is null except for a day's planes. The first field found decides how the row is
    // worded.
    const char* keys[2];
    const char* unit; // after a number: its unit, as the menu row has it
};

// Makes two items from one day by joining string literals: "Sunday" over schedule.sunday.page and
// schedule.sunday.quiet, then "Sunday alarm" over schedule.sunday.alarm.
#define DAY_ITEMS(day, name)                                                                       \
    {"Ring schedule", day, {"schedule." name ".page", "schedule." name ".quiet"}, nullptr}, {      \
        "Ring schedule", day " alarm", {"schedule." name ".alarm", nullptr}, nullptr               \
    }

// The order here is the order of the rows. The table also decides what counts as hidden: a field
// whose key is not listed is reported only as bytes of "Other data".
const Item ITEMS[] = {
    {"Menu colors", "Border character", {"colors.menu.border", nullptr}, nullptr},
    {"Menu colors", "Normal text", {"colors.menu.normal", nullptr}, nullptr},
    {"Menu colors", "Highlighted text", {"colors.menu.highlight", nullptr}, nullptr},
    {"Menu colors", "Select bar text on", {"colors.menu.bar_on", nullptr}, nullptr},
    {"Menu colors", "Select bar text off", {"colors.menu.bar_off", nullptr}, nullptr},
    {"Chat colors", "Sysop window text", {"colors.chat.sysop_text", nullptr}, nullptr},
    {"Chat colors", "Caller window text", {"colors.chat.caller_text", nullptr}, nullptr},
    {"Chat colors", "Label text", {"colors.chat.label", nullptr}, nullptr},
    {"Chat colors", "Information text", {"colors.chat.info", nullptr}, nullptr},
    {"Chat colors", "Multitasker text", {"colors.chat.mtasker", nullptr}, nullptr},
    {"Session control", "Time adjust", {"session.time_adjust", nullptr}, nullptr},
    {"Session control", "Update user", {"session.update_user", nullptr}, nullptr},
    {"Session control", "Caller ring", {"session.caller_ring", nullptr}, nullptr},
    {"Session control", "Verify quit", {"session.verify_quit", nullptr}, nullptr},
    {"Session control", "Mouse used", {"session.mouse", nullptr}, nullptr},
    {"Session control", "Shell swap", {"session.shell_swap", nullptr}, nullptr},
    {"Session control", "Poll period", {"session.poll_period", nullptr}, " sec"},
    {"Session control", "Screen blank", {"session.blank_minutes", nullptr}, " min"},
    DAY_ITEMS("Sunday", "sunday"),
    DAY_ITEMS("Monday", "monday"),
    DAY_ITEMS("Tuesday", "tuesday"),
    DAY_ITEMS("Wednesday", "wednesday"),
    DAY_ITEMS("Thursday", "thursday"),
    DAY_ITEMS("Friday", "friday"),
    DAY_ITEMS("Saturday", "saturday"),
    {"Files", "Abort file", {"files.abort", nullptr}, nullptr},
    {"Files", "Block file", {"files.block", nullptr}, nullptr},
    {"Files", "Capture file", {"files.capture", nullptr}, nullptr},
    {"Files", "Help file", {"files.help", nullptr}, nullptr},
    {"Files", "Task number", {"files.task_number", nullptr}, nullptr},
    {"Files", "Lastuse file", {"files.lastus", nullptr}, nullptr},
    {"Files", "Opus directory", {"files.opus", nullptr}, nullptr},
    {"Files", "Prm file", {"files.prm", nullptr}, nullptr},
    {"Files", "Status directory", {"files.status", nullptr}, nullptr},
};

#undef DAY_ITEMS

// Indexed by the alarm's stored word, so the order matters: 0 is "Bells", 3 is "Dive", and 4 or
// more shows as "?".
const char* const ALARM_NAMES[] = {"Bells", "Phone", "Flynt", "Dive"};

// Low byte first; a value shorter than two bytes reads as 0.
uint16_t word_of(const std::string& value) {
    if (value.size() < 2) return 0;
    return uint16_t(uint8_t(value[0]) | uint8_t(value[1]) << 8);
}

// Turns an item's keys into indices into FIELDS, which also index FieldValues. A key the field
// table lacks is skipped, so the result can be empty; the functions that read fields[0] rely on
// change_rows passing over such items.
std::vector<int> fields_of(const Item& item) {
    std::vector<int> fields;
    for (const char* key : item.keys)
        if (key)
            if (const Field* field = find_field(key)) fields.push_back(field_index(*field));
    return fields;
}

// One differing field is enough, so a day counts as changed when either of its planes is.
bool differs(const std::vector<int>& fields, const FieldValues& a, const FieldValues& b) {
    return std::any_of(fields.begin(), fields.end(),
                       [&](int i) { return a[size_t(i)] != b[size_t(i)]; });
}

// A value as the menu shows it.
std::string shown_value(const Field& field, const std::string& value, const char* unit) {
    char text[16];
    switch (field.kind) {
    case FIELD_COLOR: {
        // A word above 0xFF is written with four digits so that its high byte is seen: 0x1F gives
        // "1Fh", 0x0130 gives "0130h".
        const uint16_t word = word_of(value);
        std::snprintf(text, sizeof text, word > 0xFF ? "%04Xh" : "%02Xh", unsigned(word));
        return text;
    }
    case FIELD_SWITCH:
        // The first byte alone decides, and an empty value counts as clear.
        return !value.empty() && value[0] ? field.when_set : field.when_clear;
    case FIELD_NUMBER:
        // The cast to int16_t brings back the sign: the bytes FE FF are 0xFFFE, shown as -2, or
        // "-2 sec" with the poll period's unit.
        std::snprintf(text, sizeof text, "%d", int(int16_t(word_of(value))));
        return std::string(text) + (unit ? unit : "");
    case FIELD_PATH:
        return value.empty() ? "(none)" : value;
    case FIELD_ALARM: {
        const uint16_t type = word_of(value);
        return type < std::size(ALARM_NAMES) ? ALARM_NAMES[type] : "?";
    }
    default:
        return {};
    }
}

// Half hour k is bit k % 8, counted from the lowest, of byte k / 8: k = 19 is bit 3 of byte 2. A
// bit past the end of a short plane reads as clear.
bool plane_bit(const std::string& plane, int k) {
    return size_t(k / 8) < plane.size() && (uint8_t(plane[size_t(k / 8)]) >> (k % 8)) & 1;
}

// The half hours of a day (both planes) that the two values set differently.
int half_hours_changed(const std::vector<int>& planes, const FieldValues& a, const FieldValues& b) {
    int count = 0;
    for (int k = 0; k < HALF_HOURS_PER_DAY; ++k) {
        // A half hour moved from one plane to the other differs in both but is counted once.
        bool same = true;
        for (int i : planes)
            if (plane_bit(a[size_t(i)], k) != plane_bit(b[size_t(i)], k)) same = false;
        if (!same) ++count;
    }
    return count;
}

// "Group: Label  old -> new", or for a day "Group: Day  N half-hours".
std::string row_text(const Item& item, const std::vector<int>& fields, const FieldValues& from,
                     const FieldValues& to) {
    std::string text = std::string(item.group) + ": " + item.label + "  ";
    // Needs at least one field. A day's planes have no short wording of their own, so they are
    // summed up as a count, while other kinds show the old and new value of their first field.
    const Field& first = FIELDS[fields[0]];
    if (first.kind == FIELD_PLANE) {
        const int n = half_hours_changed(fields, from, to);
        return text + std::to_string(n) + (n == 1 ? " half-hour" : " half-hours");
    }
    return text + shown_value(first, from[size_t(fields[0])], item.unit) + " -> " +
           shown_value(first, to[size_t(fields[0])], item.unit);
}

std::string revert_description(const Item& item, const std::vector<int>& fields,
                               const FieldValues& base) {
    const Field& first = FIELDS[fields[0]];
    if (first.kind == FIELD_PLANE) return "Enter puts the day's half hours back as read.";
    return "Enter puts it back as read: " + shown_value(first, base[size_t(fields[0])], item.unit);
}

// Looks the table's keys up afresh on each call, so it follows ITEMS with no second list to keep
// in step.
bool is_shown(int field) {
    for (const Item& item : ITEMS)
        for (int i : fields_of(item))
            if (i == field) return true;
    return false;
}

// The bytes of the fields no menu shows that differ between a and b.
int hidden_bytes_changed(const FieldValues& a, const FieldValues& b) {
    int count = 0;
    for (int i = 0; i < FIELD_COUNT; ++i) {
        // Entries without a key are left out of the count.
        if (!FIELDS[i].key || is_shown(i)) continue;
        const std::string& x = a[size_t(i)];
        const std::string& y = b[size_t(i)];
        const size_t common = std::min(x.size(), y.size());
        for (size_t k = 0; k < common; ++k)
            if (x[k] != y[k]) ++count;
        // Bytes that only the longer value has count as changed: "AB" against "AXYZ" gives one
        // differing byte and two extra, so 3.
        count += int(std::max(x.size(), y.size()) - common);
    }
    return count;
}

// The theirs mark is what makes revert_row leave the row alone; fields stays empty unless the
// caller fills it.
ChangeRow theirs_row(std::string text, std::string description) {
    ChangeRow row;
    row.text = std::move(text);
    row.description = std::move(description);
    row.theirs = true;
    return row;
}

} // namespace

// Both sides are compared with base, the values as read, and not with each other. An item changed
// on both sides gives two neighbouring rows, ours first.
std::vector<ChangeRow> change_rows(const FieldValues& base, const FieldValues& ours,
                                   const TheirSide& their) {
    std::vector<ChangeRow> rows;
    // their.values is consulted only in this state; for a file that is gone or unreadable, a
    // single row at the end stands for their side.
    const bool their_values = their.state == TheirSide::changed;
    for (const Item& item : ITEMS) {
        const std::vector<int> fields = fields_of(item);
        if (fields.empty()) continue;
        if (differs(fields, base, ours)) {
            ChangeRow row;
            row.text = row_text(item, fields, base, ours);
            row.description = revert_description(item, fields, base);
            // revert_row finds what to put back through these indices.
            row.fields = fields;
            rows.push_back(row);
        }
        if (their_values && differs(fields, base, their.values)) {
            // One clashing field marks the whole row, so a day clashes even if only one of its
            // planes does.
            const bool clash = std::any_of(fields.begin(), fields.end(), [&](int i) {
                return std::find(their.clashes.begin(), their.clashes.end(), i) !=
                       their.clashes.end();
            });
            ChangeRow row =
                theirs_row(row_text(item, fields, base, their.values),
                           clash ? "Changed here too: saving can only overwrite it or go back."
                                 : "Another program's change: Quit and save offers to merge it.");
            row.fields = fields;
            rows.push_back(row);
        }
    }
    if (their_values) {
        // Only their side is counted here; a hidden field that differs between base and ours gets
        // no row.
        if (const int n = hidden_bytes_changed(base, their.values); n > 0)
            rows.push_back(
                theirs_row("Other data: " + std::to_string(n) + (n == 1 ? " byte" : " bytes"),
                           "Bytes no menu shows, changed by another program."));
        // Has to come after the items and the hidden bytes, since it stands for a changed file
        // that gave no row of theirs. Our own rows don't prevent it.
        if (std::none_of(rows.begin(), rows.end(), [](const ChangeRow& r) { return r.theirs; }))
            rows.push_back(theirs_row("File: replaced, with the same settings",
                                      "Another program wrote the file; no setting differs."));
    }
    // Our rows above stay in the list, as they depend only on base and ours.
    if (their.state == TheirSide::gone)
        rows.push_back(theirs_row("File: removed from the disk",
                                  "Another program removed the file; saving writes it anew."));
    if (their.state == TheirSide::unreadable)
        rows.push_back(theirs_row("File: can't be read now",
                                  "Another program changed the file; it can't be read now."));
    return rows;
}

// Puts base's values back through store_field, for a day both planes at once. The list of rows
// isn't touched, so it shows the result only once change_rows runs again with fresh values.
void revert_row(const ChangeRow& row, const FieldValues& base) {
    if (row.theirs) return;
    // Remembered until the loop is done, so that the byte after the paths is written once, and
    // only when a path was put back.
    bool path = false;
    for (int i : row.fields) {
        store_field(FIELDS[i], base[size_t(i)]);
        if (FIELDS[i].kind == FIELD_PATH) path = true;
    }
    // Stored after the path, at the place the string area now ends.
    if (path)
        if (const Field* after = find_field("reserved.after_paths"))
            store_field(*after, base[size_t(field_index(*after))]);
}
