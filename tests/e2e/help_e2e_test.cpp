// F1 through the real program: the main menu's help comes from the help file shipped with
// the program, found beside the executable when the program starts elsewhere, or from a
// tamsetup.hlp in the current directory, which comes first.
#include "e2e/pty_session.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The characters of a run of cells, as code page 437 bytes ('?' where a cell has none).
std::string cells_cp437(const PtySession& s, int col, int row, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        int c = s.cell(col + i, row).cp437;
        text += c < 0 ? '?' : char(c);
    }
    return text;
}

// A topic of a help file: its place and its text lines with the markup left out.
struct Topic {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::string> rows;
};

Topic read_topic(const std::string& path, const std::string& name) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    Topic t;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == ';') continue;
        if (!line.empty() && line[0] == ':') {
            if (inside) break;
            if (line.compare(0, name.size() + 1, name + " ") != 0) continue;
            inside = true;
            std::sscanf(line.c_str() + name.size(), "%i %i %i %i", &t.x, &t.y, &t.width, &t.height);
            continue;
        }
        if (!inside || int(t.rows.size()) == t.height) continue;
        std::string shown;
        for (size_t i = 0; i < line.size(); ++i) {
            if ((line[i] == '~' || line[i] == '&') && i + 1 < line.size()) ++i;
            shown += line[i];
        }
        t.rows.push_back(shown);
    }
    return t;
}

void expect_topic_on_screen(const PtySession& s, const Topic& t) {
    for (int row = 0; row < t.height; ++row) {
        std::string want = row < int(t.rows.size()) ? t.rows[size_t(row)] : "";
        want.resize(size_t(t.width), ' ');
        EXPECT_EQ(cells_cp437(s, t.x, t.y + row, t.width), want) << "row " << row << s.dump();
    }
    EXPECT_EQ(s.cell(t.x - 1, t.y - 1).cp437, 218) << "frame corner" << s.dump();
}

const std::string shipped = std::string(TAMSETUP_SOURCE_DIR) + "/help/tamsetup.hlp";

TEST(HelpEndToEnd, F1InTheMainMenuShowsTheShippedHelp) {
    TempDir dir; // no help file here: the copy beside the program answers
    PtyOptions options;
    options.cwd = dir.path();
    PtySession s(tamsetup_binary(), {"tamrk.inf"}, options);
    ASSERT_TRUE(s.wait_for_text("Exit and abandon")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());

    Topic first = read_topic(shipped, ":options00");
    ASSERT_GT(first.height, 0);
    ASSERT_FALSE(first.rows.empty());
    std::string under = cells_cp437(s, first.x, first.y + 1, first.width);
    s.send(keys::f1);
    ASSERT_TRUE(s.wait_for_text(first.rows[1])) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    expect_topic_on_screen(s, first);

    // Any key closes the help and does nothing else: the bar stays on its row.
    s.send("x");
    ASSERT_TRUE(s.wait_until([&] {
        return cells_cp437(s, first.x, first.y + 1, first.width) == under;
    })) << s.dump();

    // Item 3, the ring schedule, has a topic of its own.
    Topic ring = read_topic(shipped, ":options03");
    ASSERT_FALSE(ring.rows.empty());
    s.send(keys::down);
    s.send(keys::down);
    s.send(keys::down);
    s.send(keys::f1);
    ASSERT_TRUE(s.wait_for_text(ring.rows[1])) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    expect_topic_on_screen(s, ring);

    s.send(keys::esc); // closes the help; in the main menu Esc does nothing more
    ASSERT_TRUE(s.wait_quiet());
    s.send("e"); // Exit and abandon
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(s.exit_code(), 0);
}

TEST(HelpEndToEnd, HelpFileInTheCurrentDirectoryComesFirst) {
    TempDir dir;
    {
        std::ofstream out(dir.file("tamsetup.hlp"), std::ios::binary);
        out << "; a help file of the sysop's own\n:options 3 5 24 2\n ~Local help~ first\n"
               " from this directory\n";
    }
    PtyOptions options;
    options.cwd = dir.path();
    PtySession s(tamsetup_binary(), {"tamrk.inf"}, options);
    ASSERT_TRUE(s.wait_for_text("Exit and abandon")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    s.send(keys::f1);
    ASSERT_TRUE(s.wait_for_text("Local help first")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    expect_topic_on_screen(s, read_topic(dir.file("tamsetup.hlp"), ":options"));
    s.send("x");
    ASSERT_TRUE(s.wait_quiet());
    s.send("e");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
}

// A pipe (with no writer, or one that never ends) or a device under the help file's name
// in the current directory: the start is not held up, the name is never read, F1 answers
// from the copy beside the program at once, and SIGTERM and a hang-up still end the
// program with the terminal given back.
struct OddHelpCase {
    const char* name;
    int sig; // 0: a hang-up
};

class OddHelpFile : public ::testing::TestWithParam<OddHelpCase> {};

TEST_P(OddHelpFile, NeitherHoldsUpNorSpins) {
    const OddHelpCase& c = GetParam();
    TempDir dir;
    const std::string help = dir.file("tamsetup.hlp");
    if (std::string(c.name).rfind("pipe", 0) == 0)
        ASSERT_EQ(mkfifo(help.c_str(), 0644), 0);
    else
        ASSERT_EQ(symlink("/dev/zero", help.c_str()), 0);
    PtyOptions options;
    options.cwd = dir.path();
    PtySession s(tamsetup_binary(), {"tamrk.inf"}, options);
    ASSERT_TRUE(s.wait_for_text("Exit and abandon", 5000)) << "held up at start" << s.dump();
    ASSERT_TRUE(s.wait_quiet());

    const Topic first = read_topic(shipped, ":options00");
    ASSERT_FALSE(first.rows.empty());
    s.send(keys::f1);
    // The file in the current directory is passed over, and F1 says so first.
    ASSERT_TRUE(s.wait_for_text("This help file was passed over:", 5000)) << s.dump();
    EXPECT_TRUE(s.screen_contains("it is not a regular file")) << s.dump();
    s.send(" ");
    ASSERT_TRUE(s.wait_for_text(first.rows[1], 5000)) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    const long ticks = s.cpu_ticks();
    ASSERT_TRUE(s.wait_quiet(500));
    EXPECT_LE(s.cpu_ticks() - ticks, 10) << "busy while the help is shown";

    if (c.sig) {
        s.signal(c.sig);
        ASSERT_TRUE(s.wait_exit(5000)) << s.dump();
        EXPECT_EQ(s.exit_code(), 128 + c.sig);
        EXPECT_FALSE(s.alt_screen());
    } else {
        s.hang_up();
        ASSERT_TRUE(s.wait_exit(5000));
        EXPECT_EQ(s.exit_code(), 128 + SIGHUP);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, OddHelpFile,
                         ::testing::Values(OddHelpCase{"pipe_term", SIGTERM},
                                           OddHelpCase{"pipe_hangup", 0},
                                           OddHelpCase{"device_term", SIGTERM},
                                           OddHelpCase{"device_hup", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
