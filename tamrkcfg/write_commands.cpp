// The commands that write the settings file: set, reset, load and new. Each builds the
// settings in the working variables and ends in finish_write.
#include "safekeeping/shown_text.h"
#include "settings/new_settings.h"
#include "settings/settings_text.h"
#include "tamrkcfg/code_page.h"
#include "tamrkcfg/commands.h"
#include "tamrkcfg/disk_changes.h"
#include "tamrkcfg/options.h"
#include "tamrkcfg/tool.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The fields a reset names: a key or a group.
bool named_fields(const char* name, std::vector<const Field*>& fields) {
    // A key is tried before a group, so a name that is both stands for the single field.
    if (const Field* field = find_field(name)) {
        fields.push_back(field);
        return true;
    }
    const std::vector<const Field*> group = fields_in_group(name);
    fields.insert(fields.end(), group.begin(), group.end());
    // A group without fields counts as an unknown name. Nothing here drops duplicates: a key given
    // beside its own group is appended twice, and the reset then stores the same default twice.
    return !group.empty();
}

// Stores the values in table order, so the byte after the paths follows the paths. A
// path that changes length moves that byte, and a save would pick up whatever the string
// area held at its new place; it keeps the value it had unless it is named itself, so
// that set and reset change the keys they name and no other.
void store_in_order(std::vector<std::pair<const Field*, std::string>> changes,
                    const FieldValues& old) {
    // The table must hold a field of this kind, since the pointer is dereferenced below whenever
    // the changes don't name it.
    const Field* after_paths = nullptr;
    for (int i = 0; i < FIELD_COUNT; ++i)
        if (FIELDS[i].kind == FIELD_AFTER_PATHS) after_paths = &FIELDS[i];
    bool named = false;
    for (const auto& change : changes) named = named || change.first == after_paths;
    if (!named) changes.emplace_back(after_paths, old[size_t(field_index(*after_paths))]);
    // The outer loop sets the order, whatever order the arguments came in. Changes to one field
    // keep their argument order, so the last wins: KEY=1 KEY=2 stores 1, then 2.
    for (int i = 0; i < FIELD_COUNT; ++i)
        for (const auto& [field, value] : changes)
            if (field == &FIELDS[i]) store_field(*field, value);
}

} // namespace

// Each pair is parsed and checked before the lock and the load, so one bad argument ends the
// command with none of the others stored.
int set_command(int argc, char** argv) {
    WriteFlags flags;
    std::vector<char*> rest;
    // A negative status means carry on; zero or more is the exit status to end with, EXIT_SAME
    // included.
    if (int status = parse_options(argc, argv, flags.for_command(false), rest); status >= 0)
        return status;
    if (rest.empty()) return usage_error("set", "no KEY=VALUE given");
    std::vector<std::pair<const Field*, std::string>> changes;
    for (const char* pair : rest) {
        // The split is at the first equals sign, so a value may hold more of them: A=b=c gives key
        // A and value b=c. With nothing after the sign the value is an empty text, left to
        // parse_typed to judge.
        const char* equals = std::strchr(pair, '=');
        if (!equals) return usage_error("set", (shown_text(pair) + ": expected KEY=VALUE").c_str());
        const std::string key(pair, size_t(equals - pair));
        const Field* field = find_field(key);
        if (!field) return trouble(key, "unknown key");
        std::string value;
        const std::string problem = parse_typed(*field, equals + 1, value);
        if (!problem.empty()) return trouble(key, problem);
        changes.emplace_back(field, value);
    }
    FieldValues old;
    int status = EXIT_SAME;
    // The lock comes before the load: values loaded ahead of it could be out of date by the time
    // it is held.
    if (!lock_for_update(status)) return status;
    if (!open_target(CHANGE_TARGET, flags.options, old, status)) return status;
    store_in_order(changes, old);
    return finish_write(flags.options);
}

int reset_command(int argc, char** argv) {
    WriteFlags flags;
    std::vector<char*> rest;
    if (int status = parse_options(argc, argv, flags.for_command(false), rest); status >= 0)
        return status;
    if (rest.empty()) return usage_error("reset", "no key given");
    std::vector<const Field*> fields;
    for (const char* name : rest)
        if (!named_fields(name, fields)) return trouble(name, "unknown key");
    const FieldValues defaults = default_values();
    FieldValues old;
    int status = EXIT_SAME;
    if (!lock_for_update(status)) return status;
    if (!open_target(CHANGE_TARGET, flags.options, old, status)) return status;
    std::vector<std::pair<const Field*, std::string>> changes;
    for (const Field* field : fields)
        changes.emplace_back(field, defaults[size_t(field_index(*field))]);
    store_in_order(changes, old);
    return finish_write(flags.options);
}

// Layers the settings: defaults, then the base if one is named, then each text in argument order,
// a later text overriding an earlier one key by key. The result replaces all fields, so nothing of
// the old file shows through.
int load_command(int argc, char** argv) {
    WriteFlags flags;
    std::vector<char*> rest;
    if (int status = parse_options(argc, argv, flags.for_command(true), rest); status >= 0)
        return status;
    if (rest.empty()) return usage_error("load", "no text given");
    const FieldValues defaults = default_values();
    // Starting from the defaults also gives a value to fields without a key, which the check for
    // missing keys passes over.
    FieldValues values = defaults;
    std::string error;
    // The word default is taken before any file of that name; such a file can still be given as
    // ./default.
    if (flags.base && std::strcmp(flags.base, "default") != 0 &&
        !read_settings_source(flags.base, defaults, values, error))
        return trouble(flags.base, error);
    std::vector<bool> given_anywhere(static_cast<size_t>(FIELD_COUNT));
    // Errors in a text don't stop the loop, so one run reports those of all the texts; a text that
    // can't be read ends it at once.
    bool failed = false;
    for (const char* name : rest) {
        std::string text;
        if (!read_whole(name, text, error)) return trouble(name, error);
        std::vector<bool> given;
        const std::vector<TextError> errors = read_text_in_code_page(text, values, given);
        report_text_errors(name, errors);
        failed = failed || !errors.empty();
        for (int i = 0; i < FIELD_COUNT; ++i)
            if (given[size_t(i)]) given_anywhere[size_t(i)] = true;
    }
    if (failed) return EXIT_TROUBLE;
    // Without a base the texts must give every key between them, though no single one has to be
    // complete.
    if (!flags.base) {
        std::string missing;
        int count = 0;
        for (int i = 0; i < FIELD_COUNT; ++i)
            if (FIELDS[i].key && !given_anywhere[size_t(i)]) {
                // The count goes up before the separator is chosen, so the first name gets no
                // comma. It runs on past the five names shown: 5 missing keys are all listed, 7
                // give five names and then ", ...".
                if (count++ < 5) missing += std::string(count > 1 ? ", " : "") + FIELDS[i].key;
            }
        if (count)
            return trouble(rest.back(), "missing key" + std::string(count > 1 ? "s " : " ") +
                                            missing + (count > 5 ? ", ..." : "") +
                                            " (--base default fills them in)");
    }
    FieldValues old;
    int status = EXIT_SAME;
    if (!lock_for_update(status)) return status;
    if (!open_target(REPLACE_TARGET, flags.options, old, status)) return status;
    store_all_fields(values);
    return finish_write(flags.options);
}

int new_command(int argc, char** argv) {
    WriteFlags flags;
    std::vector<char*> rest;
    if (int status = parse_options(argc, argv, flags.for_command(false), rest); status >= 0)
        return status;
    if (!rest.empty()) return usage_error("new", "takes no arguments");
    FieldValues old;
    int status = EXIT_SAME;
    if (!lock_for_update(status)) return status;
    if (!open_target(NEW_TARGET, flags.options, old, status)) return status;
    // The working variables are filled after open_target, which may itself load an existing file
    // into them when forced.
    store_all_fields(default_values());
    return finish_write(flags.options);
}
