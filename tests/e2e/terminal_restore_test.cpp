// The real program gives the terminal back intact on every way out: "Quit and save",
// "Exit and abandon", the termination signals and a crash signal. Only "Quit and save"
// writes the settings file; every other ending leaves it byte for byte as it was, or
// absent. (The terminal layer's own tests do the same on the screen_probe tool; these run
// the whole program, with edits made and the mouse in use.)
#include "e2e/pty_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::vector<char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// A current settings file with the Mouse used switch on, so that the program has mouse
// reporting switched on while it runs; the other bytes are a pattern that a save would
// not reproduce.
std::vector<char> settings_with_mouse() {
    std::vector<char> bytes(843);
    for (size_t i = 2; i < bytes.size(); ++i) bytes[i] = char(i * 7 + 3);
    bytes[0] = char(3032 & 0xFF);
    bytes[1] = char(3032 >> 8);
    bytes[130] = 0x20; // session flags: the mouse
    bytes[131] = 0;
    for (int offset = 314; offset < 330; ++offset) bytes[size_t(offset)] = 0; // paths unset
    return bytes;
}

// DEC private modes a full-screen program may switch on: cursor keys, mouse reporting
// and its formats, focus events, bracketed paste, the alternate screen.
constexpr int MODES_TO_RESET[] = {1,    9,    1000, 1001, 1002, 1003, 1004, 1005,
                                  1006, 1015, 1016, 2004, 47,   1047, 1048, 1049};

void expect_terminal_given_back(const PtySession& s) {
    EXPECT_FALSE(s.alt_screen()) << s.dump();
    EXPECT_FALSE(s.mouse_reporting());
    EXPECT_TRUE(s.cursor().visible);
    for (int mode : MODES_TO_RESET) {
        if (s.mode_ever_set(mode)) {
            EXPECT_FALSE(s.private_mode(mode)) << "mode " << mode;
        }
    }
    // The cursor, if it was ever hidden, was shown again.
    if (s.output().find("\x1b[?25l") != std::string::npos) {
        EXPECT_TRUE(s.private_mode(25));
    }
    // A cursor shape of the program's own (the line editor's block) gives way to the
    // terminal's own at the end, after a crash too: the shape the terminal reported when
    // asked at start (libvterm's blinking block, 1).
    const std::string& out = s.output();
    size_t last_shape = std::string::npos;
    for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
        size_t end = at + 2;
        while (end < out.size() && out[end] >= '0' && out[end] <= '9') ++end;
        if (end + 1 < out.size() && end > at + 2 && out[end] == ' ' && out[end + 1] == 'q')
            last_shape = at;
    }
    if (last_shape != std::string::npos) {
        EXPECT_EQ(out.substr(last_shape, 5), "\x1b[1 q");
    }
}

enum class Ending { quit_and_save, exit_and_abandon, signal };

// Where a signal finds the program.
enum class Place { none, color_picker, insert_mode };

struct EndingCase {
    const char* name;
    Ending ending;
    int sig;           // for Ending::signal
    bool crash;        // the program dies of the signal instead of exiting
    bool file_present; // a settings file is there at start
    Place place = Place::none;
};

const EndingCase ENDINGS[] = {
    {"quit_and_save", Ending::quit_and_save, 0, false, true},
    {"quit_and_save_new_file", Ending::quit_and_save, 0, false, false},
    {"exit_and_abandon", Ending::exit_and_abandon, 0, false, true},
    {"exit_and_abandon_no_file", Ending::exit_and_abandon, 0, false, false},
    {"sigterm", Ending::signal, SIGTERM, false, true, Place::color_picker},
    {"sighup", Ending::signal, SIGHUP, false, true, Place::color_picker},
    {"sigquit", Ending::signal, SIGQUIT, false, true, Place::color_picker},
    {"sigterm_no_file", Ending::signal, SIGTERM, false, false, Place::color_picker},
    {"sigterm_insert_mode", Ending::signal, SIGTERM, false, true, Place::insert_mode},
    {"sigsegv", Ending::signal, SIGSEGV, true, true, Place::color_picker},
    {"sigsegv_no_file", Ending::signal, SIGSEGV, true, false, Place::color_picker},
    {"sigsegv_insert_mode", Ending::signal, SIGSEGV, true, true, Place::insert_mode},
};

void PrintTo(const EndingCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgramEnding : public ::testing::TestWithParam<EndingCase> {};

TEST_P(ProgramEnding, GivesTheTerminalBackAndWritesOnlyOnQuitAndSave) {
    const EndingCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("tamrk.inf");
    const std::vector<char> original = c.file_present ? settings_with_mouse() : std::vector<char>{};
    if (c.file_present) {
        std::ofstream out(path, std::ios::binary);
        out.write(original.data(), std::streamsize(original.size()));
    }

    PtyOptions options;
    options.cwd = dir.path();
    options.env = {{"TZ", "UTC"}};
    PtySession s(tamsetup_binary(), {}, options);
    ASSERT_TRUE(s.wait_for_text("Quit and save")) << s.dump();
    EXPECT_TRUE(s.alt_screen());
    if (c.file_present) {
        ASSERT_TRUE(s.wait_until([&] { return s.mouse_reporting(); })) << s.dump();
    }

    // An edit that a save would keep: the Time adjust switch, in the session menu.
    s.send("s");
    ASSERT_TRUE(s.wait_for_text("Poll period")) << s.dump();
    s.send("t");
    ASSERT_TRUE(s.wait_for_text("auto")) << s.dump();

    switch (c.ending) {
    case Ending::quit_and_save:
    case Ending::exit_and_abandon:
        s.send(keys::esc);
        ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("Poll period"); })) << s.dump();
        s.send(c.ending == Ending::quit_and_save ? "q" : "e");
        break;
    case Ending::signal:
        if (c.place == Place::color_picker) {
            // Deeper still: the color picker open over two menus.
            s.send(keys::esc);
            ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("Poll period"); }))
                << s.dump();
            s.send("m");
            ASSERT_TRUE(s.wait_for_text("Border character")) << s.dump();
            s.send("b");
        } else {
            // The poll period's field in insert mode, which shows the block cursor.
            s.send("p");
            ASSERT_TRUE(s.wait_quiet()) << s.dump();
            s.send(keys::home);
            s.send(keys::ins);
            ASSERT_TRUE(s.wait_until([&] {
                return s.output().find("\x1b[2 q") != std::string::npos;
            })) << s.dump();
        }
        ASSERT_TRUE(s.wait_quiet()) << s.dump();
        s.signal(c.sig);
        break;
    }
    ASSERT_TRUE(s.wait_exit()) << s.dump();

    if (c.crash) {
        EXPECT_EQ(s.exit_signal(), c.sig) << s.dump();
    } else {
        EXPECT_EQ(s.exit_signal(), 0);
        EXPECT_EQ(s.exit_code(), c.ending == Ending::signal ? 128 + c.sig : 0) << s.dump();
    }
    expect_terminal_given_back(s);

    if (c.ending == Ending::quit_and_save) {
        ASSERT_TRUE(file_exists(path));
        const std::vector<char> saved = file_bytes(path);
        EXPECT_NE(saved, original);
        ASSERT_GT(saved.size(), 131u);
        EXPECT_EQ(uint8_t(saved[0]) | uint8_t(saved[1]) << 8, 3032);
        EXPECT_EQ(saved[130] & 0x03, 0x03) << "the edit was saved"; // time adjust, update user
    } else if (c.file_present) {
        EXPECT_EQ(file_bytes(path), original);
    } else {
        EXPECT_FALSE(file_exists(path));
    }
    // Nothing else is left in the directory: no temporary file of a save (a core dump of
    // the crash aside), and the writers' lock file only where a save took the lock.
    int others = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        const bool lock_file = name == ".tamrk.inf.lock" && c.ending == Ending::quit_and_save;
        if (name != "tamrk.inf" && !lock_file && name.rfind("core", 0) != 0) ++others;
    }
    EXPECT_EQ(others, 0);
}

INSTANTIATE_TEST_SUITE_P(Program, ProgramEnding, ::testing::ValuesIn(ENDINGS),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
