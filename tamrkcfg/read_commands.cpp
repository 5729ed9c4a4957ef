// The commands that only read: dump, get, keys, check and diff.
#include "safekeeping/shown_text.h"
#include "settings/file_check.h"
#include "settings/settings_file.h"
#include "settings/settings_text.h"
#include "tamrkcfg/commands.h"
#include "tamrkcfg/options.h"
#include "tamrkcfg/tool.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Turns settings into output on standard output and never saves them. Each command parses its
// options, rejects wrong arguments, loads what it needs and returns an exit status; check and diff
// return EXIT_DIFFERENT when they have something to report. The loaded settings are state shared
// by the whole program, and default_values starts new settings in that same place, so a command
// that needs the defaults must copy them out before it loads a file. load_or_report serves dump:
// on failure the message is already printed and status holds what the command must return.
bool load_or_report(FieldValues& values, int& status) {
    std::string error;
    if (!load_settings_file(settings_file_name, error)) {
        status = trouble(settings_file_name, error);
        return false;
    }
    values = read_all_fields();
    return true;
}

// Puts a backslash before each quote and backslash, then quotes the whole: C:\A becomes "C:\\A".
std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// With defaults given, a field equal to its default is left out; with nullptr every field that has
// a key is printed.
void print_json(const FieldValues& values, const FieldValues* defaults) {
    std::string out = "{";
    // The separator goes before each member and becomes a comma only after the first one printed,
    // so skipped fields leave no stray comma. With no member at all the output is still a valid
    // empty object.
    const char* separator = "\n";
    for (int i = 0; i < FIELD_COUNT; ++i) {
        const Field& field = FIELDS[i];
        if (!field.key || (defaults && values[size_t(i)] == (*defaults)[size_t(i)])) continue;
        std::string value = format_value(field, values[size_t(i)]);
        // A path comes from format_value already in quotes. They are cut off here so that
        // json_string can add its own; otherwise the quotes would become part of the value.
        // Numbers stay bare, and the other kinds become strings.
        if (field.kind == FIELD_PATH)
            value = json_string(value.substr(1, value.size() - 2));
        else if (field.kind != FIELD_NUMBER)
            value = json_string(value);
        out += separator + std::string("  ") + json_string(field.key) + ": " + value;
        separator = ",\n";
    }
    std::printf("%s\n}\n", out.c_str());
}

const char* kind_name(FieldKind kind) {
    switch (kind) {
    case FIELD_COLOR:
        return "color";
    case FIELD_SWITCH:
        return "switch";
    case FIELD_OTHER_BITS:
        return "bits";
    case FIELD_NUMBER:
        return "number";
    case FIELD_PATH:
        return "path";
    case FIELD_PLANE:
        return "plane";
    case FIELD_ALARM:
        return "alarm";
    case FIELD_RESERVED:
    case FIELD_AFTER_PATHS:
        return "bytes";
    case FIELD_DERIVED:
        break;
    }
    return "";
}

// Gives the text that keys --describe shows for a kind. The 63 for a path is the limit parse_typed
// applies too, so the two must change together.
std::string values_of(const Field& field) {
    switch (field.kind) {
    case FIELD_COLOR:
        return "0x00 to 0xFF or \"FOREGROUND on BACKGROUND\"";
    case FIELD_SWITCH:
        return std::string(field.when_clear) + " or " + field.when_set;
    case FIELD_OTHER_BITS:
        return "a hex word within 0xFF88";
    case FIELD_NUMBER:
        return "-32768 to 32767";
    case FIELD_PATH:
        return "up to 63 characters, quoted";
    case FIELD_PLANE:
        return "48 of x or .";
    case FIELD_ALARM:
        return "bells, phone, flynt or dive";
    case FIELD_RESERVED:
    case FIELD_AFTER_PATHS:
        return std::to_string(field.width) + " hex bytes";
    case FIELD_DERIVED:
        break;
    }
    return "";
}

} // namespace

int dump_command(int argc, char** argv) {
    bool changed = false, json = false;
    const OptionEntry entries[] = {{"changed", 0, &changed}, {"json", 0, &json}};
    std::vector<char*> rest;
    // A status of 0 or more ends the command at once; a negative one means go on, with the other
    // arguments in rest.
    if (int status = parse_options(argc, argv, entries, rest); status >= 0) return status;
    if (!rest.empty()) return usage_error("dump", "takes no arguments");
    // Must come before the load: default_values replaces the loaded settings, so a later call
    // would throw away the file's.
    const FieldValues defaults = default_values();
    FieldValues values;
    int status = EXIT_SAME;
    if (!load_or_report(values, status)) return status;
    if (json)
        print_json(values, changed ? &defaults : nullptr);
    else
        print_out(write_text(values, changed ? &defaults : nullptr));
    return EXIT_SAME;
}

int get_command(int argc, char** argv) {
    std::vector<char*> rest;
    if (int status = parse_options(argc, argv, {}, rest); status >= 0) return status;
    if (rest.empty()) return usage_error("get", "no key given");
    // Every name is checked before the file is loaded, so one unknown key among several gives an
    // error and no partial output.
    for (const char* name : rest)
        if (!find_field(name) && fields_in_group(name).empty()) return trouble(name, "unknown key");
    std::string error;
    if (!load_settings_file(settings_file_name, error)) return trouble(settings_file_name, error);
    // Only the fields asked for are read out of the loaded settings.
    std::string out;
    for (const char* name : rest) {
        // A key prints its bare value, while a group prints "key = value" lines. A name that is
        // both counts as the key.
        if (const Field* field = find_field(name)) {
            out += format_value(*field, read_field(*field)) + "\n";
            continue;
        }
        for (const Field* field : fields_in_group(name))
            out +=
                std::string(field->key) + " = " + format_value(*field, read_field(*field)) + "\n";
    }
    print_out(out);
    return EXIT_SAME;
}

int keys_command(int argc, char** argv) {
    bool describe = false;
    const OptionEntry entries[] = {{"describe", 0, &describe}};
    std::vector<char*> rest;
    if (int status = parse_options(argc, argv, entries, rest); status >= 0) return status;
    if (!rest.empty()) return usage_error("keys", "takes no arguments");
    const FieldValues defaults = default_values();
    std::string out;
    for (int i = 0; i < FIELD_COUNT; ++i) {
        const Field& field = FIELDS[i];
        if (!field.key) continue;
        out += field.key;
        // For a number this gives what the editor's field can show, since finish_write refuses a
        // change to any other value unless --any-value is given.
        if (describe)
            out += std::string("\n    ") + kind_name(field.kind) + ": " +
                   (field.kind == FIELD_NUMBER
                        ? shown_values(field) + " (what the editor's field shows)"
                        : values_of(field)) +
                   "; default " + format_value(field, defaults[size_t(i)]) + "\n    " +
                   field.description;
        out += "\n";
    }
    print_out(out);
    return EXIT_SAME;
}

int check_command(int argc, char** argv) {
    std::vector<char*> rest;
    if (int status = parse_options(argc, argv, {}, rest); status >= 0) return status;
    if (!rest.empty()) return usage_error("check", "takes no arguments");
    std::string error;
    if (!load_settings_file(settings_file_name, error)) return trouble(settings_file_name, error);
    // The raw bytes are examined first, along with whether all of them were kept, since a file
    // over the loader's limit is held only in part. Findings about the decoded values follow.
    std::vector<Finding> findings =
        file_findings(loaded_settings.bytes, loaded_settings.bytes_complete);
    for (const Finding& finding : value_findings(read_all_fields())) findings.push_back(finding);
    // Taken after the load, which may have changed settings_file_name to the name the default was
    // found under.
    const std::string shown_name = shown_text(settings_file_name);
    for (const Finding& finding : findings)
        std::printf("%s: %s: %s\n", shown_name.c_str(), finding.key.c_str(),
                    finding.message.c_str());
    return findings.empty() ? EXIT_SAME : EXIT_DIFFERENT;
}

int diff_command(int argc, char** argv) {
    std::vector<char*> rest;
    if (int status = parse_options(argc, argv, {}, rest); status >= 0) return status;
    if (rest.size() != 2) return usage_error("diff", "needs two files");
    // The first read would use up standard input and leave nothing for the second.
    if (std::strcmp(rest[0], "-") == 0 && std::strcmp(rest[1], "-") == 0)
        return usage_error("diff", "standard input can stand for one file only");
    // A source in text form starts from these, so a key it doesn't name compares as its default.
    const FieldValues defaults = default_values();
    FieldValues a, b;
    std::string error;
    // Both sources may pass through the same loaded settings, so the values of the first are
    // copied into a before the second is read.
    if (!read_settings_source(rest[0], defaults, a, error)) return trouble(rest[0], error);
    if (!read_settings_source(rest[1], defaults, b, error)) return trouble(rest[1], error);
    std::string out;
    for (int i = 0; i < FIELD_COUNT; ++i) {
        const Field& field = FIELDS[i];
        if (!field.key || a[size_t(i)] == b[size_t(i)]) continue;
        out += std::string(field.key) + ": " + format_value(field, a[size_t(i)]) + " -> " +
               format_value(field, b[size_t(i)]) + "\n";
    }
    print_out(out);
    // Each differing key adds a line, so empty output means that no key differs, even if the
    // files' bytes do.
    return out.empty() ? EXIT_SAME : EXIT_DIFFERENT;
}
