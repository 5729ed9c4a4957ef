// Telling a text form from a settings file: a table of texts as a user leaves them (the
// header kept, deleted, with a byte order mark, CRLF lines) and of settings files as the
// editor and older programs write them, and every version word the editor reads.
#include "settings/new_settings.h"
#include "settings/settings_text.h"
#include "settings/text_or_record.h"
#include "settings_test_support.h"

#include <string>

namespace {

std::string as_string(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A record of size bytes with the given version word and the default image's other bytes.
std::string settings_of_version(unsigned version, size_t size) {
    Bytes bytes = default_settings_image();
    bytes.resize(size, 0);
    put_word(bytes, 0, uint16_t(version));
    return as_string(bytes);
}

std::string crlf(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

struct Case {
    const char* what;
    std::string content;
    bool text;
};

} // namespace

TEST(TextOrRecord, ATableOfTextsAndSettingsFiles) {
    start_new_settings();
    const std::string dump = write_text(read_all_fields());
    const std::string header = std::string(TEXT_FORM_HEADER) + "\n";
    ASSERT_EQ(dump.rfind(header, 0), 0u);
    const std::string headless = dump.substr(header.size());        // "\n# Menu colors..."
    const std::string bare = headless.substr(headless.find('#'));   // "# Menu colors..."
    const std::string keys = bare.substr(bare.find("colors.menu")); // "colors.menu.border = ..."
    const Case cases[] = {
        {"a dump", dump, true},
        {"a dump with CRLF lines", crlf(dump), true},
        {"a dump after a byte order mark", "\xEF\xBB\xBF" + dump, true},
        {"the header deleted", headless, true},
        {"the header deleted, CRLF lines", crlf(headless), true},
        {"the header and the blank line deleted", bare, true},
        {"beginning with a key", keys, true},
        {"a key indented", "  session.mouse = yes\n", true},
        {"a key and a tab", "session.mouse\t= yes\n", true},
        {"a bad key still a text", "bogus.key = 1\n", true},
        {"an empty comment first", "#\nsession.mouse = yes\n", true},
        {"a blank line of spaces first", " \nsession.mouse = yes\n", true},
        {"a blank CRLF line first", "\r\nsession.mouse = yes\r\n", true},
        {"two blank lines first", "\n\nsession.mouse = yes\n", true},
        {"a comment alone, no line end", "# only", true},
        {"a header of a later text form", "# tamrk settings, text form 2\n", true},
        {"empty", "", true},
        {"one blank", " ", true},
        {"the editor's file with the defaults", as_string(default_settings_image()), false},
        {"a current file of 843 bytes", settings_of_version(3032, 843), false},
        {"a 3021 file", settings_of_version(3021, 843), false},
        {"a file longer than 843 bytes", settings_of_version(3032, 2000), false},
        {"an old generation file, 2600", settings_of_version(2600, 745), false},
        {"an old generation file, 2851 (\"#\" and a vertical tab)",
         settings_of_version(0x0B23, 745), false},
        {"an old generation file, 2826 (a line feed, a vertical tab)",
         settings_of_version(0x0B0A, 745), false},
        {"an old generation file, 2657 (\"a\" and a line feed)", settings_of_version(0x0A61, 745),
         false},
        {"an old generation file, 3020", settings_of_version(3020, 745), false},
        {"a version just newer", settings_of_version(3033, 843), false},
        {"a newer version, other high byte", settings_of_version(4000, 843), false},
        {"a version older than 2600", settings_of_version(2500, 843), false},
        {"a version older than 2600 (\"a\" and a tab)", settings_of_version(0x0961, 843), false},
        {"a newer version (\"a\" and a form feed)", settings_of_version(0x0C61, 843), false},
        {"all zero", std::string(843, '\0'), false},
        {"one zero byte", std::string(1, '\0'), false},
        {"a capitalised word", "Colors.menu.normal = 0x1F\n", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_text_form(c.content), c.text) << c.what;
}

// Every version word the editor takes settings from, on a file of each length the editor
// or an older program writes, and longer: always a settings file, whatever its low byte.
TEST(TextOrRecord, EveryVersionTheEditorReadsIsASettingsFile) {
    for (unsigned version = 2600; version <= 3071; ++version)
        for (const size_t size : {size_t(396), size_t(745), size_t(843), size_t(1000)})
            EXPECT_FALSE(is_text_form(settings_of_version(version, size)))
                << version << " in " << size << " bytes";
}
