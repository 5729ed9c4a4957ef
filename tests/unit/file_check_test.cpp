// What check finds in the bytes of a settings file.
#include "settings/file_check.h"
#include "settings/new_settings.h"
#include "settings/working_vars.h"
#include "settings_test_support.h"

#include <string>

namespace {

// One crafted file: make changes a default image in place, and keys lists what the check must then
// report. An empty list means that the file must pass without a finding.
struct CheckCase {
    const char* what;
    std::function<void(Bytes&)> make;
    std::vector<std::string> keys; // the keys of the findings, in order
    // Cases that leave this empty check the keys alone, since an empty text is found in every
    // message.
    const char* message = "";      // a part of the last finding's message
};

TEST(FileCheck, FindingsOfCraftedFiles) {
    const std::vector<CheckCase> cases = {
        {"the default file", [](Bytes&) {}, {}},
        {"version 3021", [](Bytes& b) { put_word(b, 0, 3021); }, {}},
        {"newer", [](Bytes& b) { put_word(b, 0, 3033); }, {"version"}},
        {"older generation",
         [](Bytes& b) {
             // 3020 is the last version of the older generation; the case with 3021 above passes
             // without a finding.
             b.assign(745, 0);
             put_word(b, 0, 3020);
         },
         {"version"}},
        {"too old", [](Bytes& b) { put_word(b, 0, 2599); }, {"version"}},
        {"one byte", [](Bytes& b) { b.resize(1); }, {"version"}},
        {"longer than 843", [](Bytes& b) { b.resize(844); }, {"file"}},
        {"color above 0xFF",
         [](Bytes& b) { put_word(b, OFF_NORMAL_COLOR, 0x130); },
         {"colors.menu.normal"}},
        {"alarm 4",
         [](Bytes& b) { put_word(b, OFF_SCHEDULE + 16 * 2 + 14, 4); },
         {"schedule.tuesday.alarm"}},
        {"unknown bits",
         [](Bytes& b) { put_word(b, OFF_SESSION_FLAGS, 0x0108); },
         {"session.other_bits"}},
        {"offset outside",
         [](Bytes& b) { put_word(b, OFF_PRM_OFFSET, 513); },
         {"files.prm"},
         "offset 513 outside the string area"},
        {"last offset inside",
         [](Bytes& b) {
             // The file is grown to its full 843 bytes so that offset 512, the last byte of the
             // string area, really lies in it. The zero there makes an empty string.
             b.resize(843, 0);
             put_word(b, OFF_PRM_OFFSET, 512);
         },
         {}},
        {"offset 0 means unset", [](Bytes& b) { put_word(b, OFF_PRM_OFFSET, 0); }, {}},
        {"string of 64",
         [](Bytes& b) {
             b.resize(843, 0);
             put_word(b, OFF_HELP_OFFSET, 400);
             // The 64 characters fill 400 to 463 and the zero from the resize follows at 464, so
             // the string is terminated and only its length is wrong. The next case, one character
             // shorter, must pass.
             std::memset(b.data() + OFF_STRINGS + 400, 'h', 64);
         },
         {"files.help"},
         "string of 64 characters, longer than 63"},
        {"string of 63",
         [](Bytes& b) {
             b.resize(843, 0);
             put_word(b, OFF_HELP_OFFSET, 400);
             std::memset(b.data() + OFF_STRINGS + 400, 'h', 63);
         },
         {}},
        {"no terminator",
         [](Bytes& b) {
             b.resize(843, 0);
             put_word(b, OFF_HELP_OFFSET, 500);
             // 500 + 13 = 513, so the characters run to the very end of the string area and leave
             // no room for a zero. At 13 characters the string is well below the length limit,
             // which keeps the two findings apart.
             std::memset(b.data() + OFF_STRINGS + 500, 'h', 13);
         },
         {"files.help"},
         "string without terminator"},
    };
    for (const CheckCase& c : cases) {
        // Each case starts from a fresh image, so no change carries over to the next.
        Bytes image = default_settings_image();
        c.make(image);
        std::vector<std::string> keys;
        const std::vector<Finding> findings = file_findings(image, true);
        for (const Finding& finding : findings) keys.push_back(finding.key);
        EXPECT_EQ(keys, c.keys) << c.what;
        // Calling back() on an empty list is undefined; a finding that is missing has already
        // failed the comparison of keys.
        if (!findings.empty()) {
            EXPECT_NE(findings.back().message.find(c.message), std::string::npos)
                << c.what << ": " << findings.back().message;
        }
    }
}

TEST(FileCheck, AFileCutShortOfItsEndSaysSo) {
    // The false says that these bytes are only the beginning of the file, hence "over 900 bytes"
    // in the message. The zero bytes may bring further findings, so only the first is pinned down.
    const std::vector<Finding> findings = file_findings(Bytes(900, 0), false);
    ASSERT_FALSE(findings.empty());
    EXPECT_EQ(findings[0].key, "file");
    EXPECT_EQ(findings[0].message, "over 900 bytes, longer than 843 (the rest is not read)");
}

TEST(FileCheck, OldGenerationPathsAreCheckedInTheOlderLayout) {
    Bytes old(745, 0);
    put_word(old, 0, 3000);
    // The words of the older layout lie 98 bytes lower, the same difference as between its 745
    // bytes and the current 843. A check that used the current layout would find 0 at
    // OFF_PRM_OFFSET, take the path as unset and miss the bad offset.
    put_word(old, OFF_PRM_OFFSET - 98, 600); // outside the string area
    const std::vector<Finding> findings = file_findings(old, true);
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].key, "version");
    EXPECT_EQ(findings[1].key, "files.prm");
}

} // namespace

namespace {

// Every prefix of a good file, as a copy cut short leaves it: each names where the file
// ends, and the field it cuts reads as the loader reads it.
TEST(FileCheck, EveryPrefixOfAGoodFileIsFound) {
    const Bytes good = default_settings_image();
    // The whole file must pass first, or a finding in a prefix would prove nothing about the cut.
    ASSERT_TRUE(file_findings(good, true).empty());
    // The prefixes start at two bytes, the smallest size that holds the whole version word.
    for (size_t size = 2; size < good.size(); ++size) {
        const Bytes cut(good.begin(), good.begin() + long(size));
        const std::vector<Finding> findings = file_findings(cut, true);
        bool named = false;
        // The comma closes the number, so that a prefix of 39 bytes isn't satisfied by a message
        // about byte 390.
        for (const Finding& f : findings)
            named = named || f.message.find("the file ends at byte " + std::to_string(size) +
                                            ",") != std::string::npos;
        EXPECT_TRUE(named) << size << " bytes";
    }
    // A path cut in its middle reads as far as it goes.
    const Bytes cut(good.begin(), good.begin() + 360);
    bool lastus = false;
    for (const Finding& f : file_findings(cut, true))
        lastus = lastus || (f.key == "files.lastus" && f.message.ends_with("read as \"$S\""));
    EXPECT_TRUE(lastus);
}

// Numbers wider than the editor's two-cell fields.
TEST(FileCheck, NumbersTheEditorsFieldsCantShow) {
    start_new_settings();
    EXPECT_TRUE(value_findings(read_all_fields()).empty());
    // -9 and 99 are the widest values that fit two cells, as the minus sign takes one; -10 and 100
    // below each need three.
    for (const int16_t shown : {int16_t(-9), int16_t(99), int16_t(0)}) {
        blank_minutes = shown;
        EXPECT_TRUE(value_findings(read_all_fields()).empty()) << shown;
    }
    for (const int16_t cut : {int16_t(-10), int16_t(100), int16_t(-32768)}) {
        // Only this variable leaves its default, and read_all_fields takes it from there without a
        // file, so exactly one finding is due.
        blank_minutes = cut;
        const std::vector<Finding> findings = value_findings(read_all_fields());
        ASSERT_EQ(findings.size(), 1u) << cut;
        EXPECT_EQ(findings[0].key, "session.blank_minutes");
        EXPECT_NE(findings[0].message.find("shows -9 to 99"), std::string::npos);
    }
}

} // namespace
