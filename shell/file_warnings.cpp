// The start-up warnings about a settings file that was not read, not wholly understood or
// can't be saved, and the second question before "Quit and save" writes over such a file.
#include "shell/file_warnings.h"

#include "menus/menu_select.h"
#include "safekeeping/settings_location.h"
#include "settings/config_record.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "shell/message_rows.h"
#include "ui/window.h"

#include <cstring>
#include <iterator>
#include <string>

namespace {

// The version warnings' size and place: rows of 54 cells from column 13, row 7.
constexpr int WARNING_CELLS = 54;
constexpr int WARNING_ROWS = 10;
constexpr int NAME_INDENT = 3;
// Markup may add a few characters to a row's cells.
constexpr int ROW_BYTES = WARNING_CELLS + 16;

char warning_texts[WARNING_ROWS][ROW_BYTES];
MenuItem warning_items[WARNING_ROWS];

// What stands on the row below the name: nothing, the reason, the link that was not
// followed and its owner, or the names that differ from the file's only in case.
enum class Detail { none, reason, refused_link, case_variants };

// What each outcome says: the first line, what follows the name, and the lines after it.
// The name of the file always stands on the second row.
struct WarningText {
    LoadOutcome outcome;
    const char* heading;
    Detail detail;
    const char* lines[3];
};

const WarningText WARNING_TEXTS[] = {
    {LoadOutcome::unreadable,
     " This ~TAMRK.INF~ exists but can't be read:",
     Detail::reason,
     {" Tamsetup starts with the defaults. ~Quit and save~",
      " asks once more before it writes over the file.", nullptr}},
    {LoadOutcome::too_long,
     " This ~TAMRK.INF~ is longer than ~843~ bytes:",
     Detail::none,
     {" It may not be a settings file. Only its start was",
      " read, and ~Quit and save~, which would cut it short,",
      " asks once more before it writes over the file."}},
    {LoadOutcome::too_new,
     " This version of ~TAMRK.INF~ is more than ~3.032~:",
     Detail::none,
     {" It is newer than this Tamsetup, or not a settings",
      " file at all. ~Quit and save~, which would write it as",
      " 3.032, asks once more before it writes over it."}},
    {LoadOutcome::not_regular,
     " This ~TAMRK.INF~ is not a regular file:",
     Detail::none,
     {" A pipe, a device, a directory or a socket is never",
      " read. Tamsetup starts with the defaults, and ~Quit~",
      " ~and save~ can't write under this name."}},
    {LoadOutcome::unsafe_link,
     " The way to ~TAMRK.INF~ has a link another user made:",
     Detail::refused_link,
     {" It is not followed and nothing is read through it.",
      " Tamsetup starts with the defaults, and ~Quit and~",
      " ~save~ can't write under this name."}},
    {LoadOutcome::no_directory,
     " The directory of ~TAMRK.INF~ can't be opened:",
     Detail::reason,
     {" Tamsetup starts with the defaults, and ~Quit and~",
      " ~save~ can't write there until it can be opened.", nullptr}},
    {LoadOutcome::ambiguous,
     " No ~TAMRK.INF~, but more than one in another case:",
     Detail::case_variants,
     {" The add-on may read any of them. Tamsetup starts",
      " with the defaults and ~Quit and save~ writes none:",
      " give the one to edit as FILE on the command line."}},
};

// The exact name found, and beside it a name that differs only in case.
const WarningText VARIANT_BESIDE = {LoadOutcome::loaded,
                                    " Beside this ~TAMRK.INF~ stands one in another case:",
                                    Detail::case_variants,
                                    {" The add-on may read either. Tamsetup edits and saves",
                                     " this one, by its exact name.", nullptr}};

const WarningText* warning_text_for(LoadOutcome outcome) {
    for (const WarningText& text : WARNING_TEXTS)
        if (text.outcome == outcome) return &text;
    return nullptr;
}

void set_row(int row, const std::string& text) {
    const std::string padded = padded_row(text, WARNING_CELLS);
    std::strncpy(warning_texts[row], padded.c_str(), ROW_BYTES - 1);
    warning_texts[row][ROW_BYTES - 1] = '\0';
    warning_items[row] = {warning_texts[row], ITEM_PLAIN, nullptr, nullptr};
}

// The row below the name for detail, cut to room cells.
std::string detail_row(Detail detail, int room) {
    const SettingsLocation& where = loaded_settings.location;
    switch (detail) {
    case Detail::none:
        return "";
    case Detail::reason:
        return plain_text(load_outcome_reason(load_outcome, load_error), room);
    case Detail::refused_link: {
        const std::string owner =
            " is " + plain_text(user_name(where.refused_link_owner), 20) + "'s link";
        return name_in_cells(where.refused_link, room - int(owner.size())) + owner;
    }
    case Detail::case_variants: {
        std::string names;
        for (const std::string& name : where.case_variants)
            names += (names.empty() ? "" : ", ") + name;
        return name_in_cells(names, room);
    }
    }
    return "";
}

// Fills the rows for text; returns how many there are.
int16_t fill_warning(const WarningText& text) {
    const std::string indent(NAME_INDENT, ' ');
    const int room = WARNING_CELLS - NAME_INDENT - 1;
    int row = 0;
    set_row(row++, "");
    set_row(row++, text.heading);
    set_row(row++, indent + name_in_cells(settings_path, room));
    if (text.detail != Detail::none) set_row(row++, indent + detail_row(text.detail, room));
    for (const char* line : text.lines)
        if (line) set_row(row++, line);
    set_row(row++, "");
    set_row(row++, " Press any key to continue.");
    set_row(row++, "");
    return int16_t(row);
}

// The pick window's rows and the description of each; the write row's tells what is lost.
MenuItem overwrite_items[] = {
    {" &Write over the file            ", ITEM_ACTION, nullptr, nullptr},
    {" &Back to the menu, changes kept ", ITEM_ACTION, nullptr, nullptr},
};
const char* overwrite_descriptions[] = {nullptr,
                                        "Nothing is written; every change stays as it is."};

const char* write_description(LoadOutcome outcome) {
    switch (outcome) {
    case LoadOutcome::unreadable:
        return "The file could not be read: what it holds is replaced by these settings.";
    case LoadOutcome::too_long:
        return "The file is cut to a settings record: what lies past it is lost.";
    case LoadOutcome::too_new:
        return "Written as version 3.032: what a newer version kept in it is lost.";
    default:
        return nullptr;
    }
}

} // namespace

// The height is the number of rows made for the outcome shown.
Window load_warning_box = {.left = 13,
                           .top = 7,
                           .width = WARNING_CELLS,
                           .height = 0,
                           .kind = KIND_MESSAGE,
                           .items = warning_items};

// Below the main menu's "Quit and save" row, clear of the description line.
Window overwrite_pick = {.left = 30,
                         .top = 19,
                         .height = int16_t(std::size(overwrite_items)),
                         .current = 1,
                         .kind = KIND_PICK,
                         .items = overwrite_items,
                         .descriptions = overwrite_descriptions};

namespace {
const StartRecords FILE_WARNING_WINDOWS = start_records({&load_warning_box, &overwrite_pick});
} // namespace

void reset_file_warnings_state() {
    reset_windows(FILE_WARNING_WINDOWS);
    std::memset(warning_texts, 0, sizeof warning_texts);
    for (MenuItem& item : warning_items) item = MenuItem{};
    overwrite_descriptions[0] = nullptr;
}

void show_load_warning() {
    const WarningText* text =
        load_outcome_needs_warning(load_outcome) ? warning_text_for(load_outcome) : nullptr;
    if (text) {
        load_warning_box.height = fill_warning(*text);
        show_message(&load_warning_box);
    }
    // The name used, with another beside it that the add-on may read instead.
    const SettingsLocation& where = loaded_settings.location;
    if (!where.ambiguous && !where.case_variants.empty()) {
        load_warning_box.height = fill_warning(VARIANT_BESIDE);
        show_message(&load_warning_box);
    }
}

bool overwrite_confirmed() {
    if (!load_outcome_needs_second_answer(load_outcome)) return true;
    overwrite_descriptions[0] = write_description(load_outcome);
    // The bar starts on "Back": Enter alone never writes over the file.
    overwrite_pick.current = 1;
    if (!open_window(&overwrite_pick)) return false;
    discard_presses();
    const int16_t chosen = select_item(&overwrite_pick);
    close_window(&overwrite_pick);
    clear_description_line();
    return chosen == 0;
}
