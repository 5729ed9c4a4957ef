// What may stand under the help file's name: only a regular file is opened, without
// waiting, and never anything else; a search reads at most HELP_FILE_LIMIT bytes and ends
// the program on a termination signal that comes meanwhile.
#include "help/help_viewer.h"
#include "settings_test_support.h"
#include "test_support.h"

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>

namespace {

class HelpFileKinds : public HeadlessTest {
  protected:
    ScratchDir dir;
    void SetUp() override {
        HeadlessTest::SetUp();
        help_signal_check = [] { terminal->act_on_signals(); };
    }
    void TearDown() override {
        open_help_file(nullptr);
        help_signal_check = nullptr;
        HeadlessTest::TearDown();
    }
    // Runs one F1 request; true when the topic's window was opened (not a message box).
    bool shows_topic(const char* topic, int16_t index) {
        try {
            show_help(topic, index);
        } catch (const ScriptEnded&) {
        }
        const bool shown = help_window.is_open != 0;
        for (Window* w : {&help_window, &help_missing_box, &help_not_loaded_box})
            if (w->is_open) close_window(w);
        return shown;
    }
};

void write_text(const std::string& path, const std::string& text) {
    write_bytes(path, Bytes(text.begin(), text.end()));
}

// Comment lines of bytes bytes in all (at least 2), the last one shorter where needed.
std::string filler(size_t bytes) {
    std::string text;
    const std::string line = ";" + std::string(62, '-') + "\n";
    while (text.size() + line.size() + 2 <= bytes) text += line;
    return text + std::string(bytes - text.size() - 1, ';') + "\n";
}

const char TOPIC[] = ":options03 10 10 20 1\nthe text\n";

TEST_F(HelpFileKinds, OnlyARegularFileIsOpened) {
    const std::string pipe = dir.file("pipe.hlp"), directory = dir.file("dir.hlp"),
                      zero = dir.file("zero.hlp"), null = dir.file("null.hlp"),
                      socket_name = dir.file("socket.hlp"), regular = dir.file("regular.hlp");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", null.c_str()), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_name.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    write_text(regular, TOPIC);

    // The pipe has no writer: opening it to read would wait for one, for ever.
    for (const std::string& name : {pipe, directory, zero, null, socket_name}) {
        SCOPED_TRACE(name);
        open_help_file(name.c_str());
        EXPECT_EQ(help_file, nullptr);
        EXPECT_FALSE(shows_topic("options", 3));
    }
    close(sock);
    open_help_file(regular.c_str());
    ASSERT_NE(help_file, nullptr);
    EXPECT_TRUE(shows_topic("options", 3));
    // The stream reads as a file's does, without the no-wait mode of its opening.
    EXPECT_EQ(fcntl(fileno(help_file), F_GETFL) & O_NONBLOCK, 0);
}

// A topic within the first HELP_FILE_LIMIT bytes is found; one past them is not.
TEST_F(HelpFileKinds, SearchReadsUpToTheSizeLimit) {
    const std::string name = dir.file("big.hlp");
    const size_t topic_size = sizeof TOPIC - 1;
    write_text(name, filler(size_t(HELP_FILE_LIMIT) - topic_size) + TOPIC);
    open_help_file(name.c_str());
    EXPECT_TRUE(shows_topic("options", 3));

    write_text(name, filler(size_t(HELP_FILE_LIMIT)) + TOPIC);
    open_help_file(name.c_str());
    EXPECT_FALSE(shows_topic("options", 3));
}

// A file of far more than the limit (sparse: it takes no room) is not read to its end:
// the search looks at most the limit's worth. A terabyte where the file offset has 64
// bits, a gigabyte where it has 32.
TEST_F(HelpFileKinds, EndlessFileIsReadOnlyToTheLimit) {
    const std::string name = dir.file("huge.hlp");
    write_text(name, "");
    constexpr off_t huge = off_t(1) << (sizeof(off_t) > 4 ? 40 : 30);
    ASSERT_EQ(truncate(name.c_str(), huge), 0) << strerror(errno);
    open_help_file(name.c_str());
    ASSERT_NE(help_file, nullptr);
    EXPECT_FALSE(shows_topic("options", 3));
    EXPECT_LE(ftello(help_file), off_t(HELP_FILE_LIMIT) + BUFSIZ);
}

// A termination signal that comes while a long search runs ends it where the terminal
// would end the program; without one, the search looks for it now and then.
TEST_F(HelpFileKinds, SearchActsOnATerminationSignal) {
    const std::string name = dir.file("long.hlp");
    write_text(name, filler(size_t(HELP_FILE_LIMIT) / 2));
    open_help_file(name.c_str());
    EXPECT_FALSE(shows_topic("options", 3));
    EXPECT_GE(term.signal_checks, int(HELP_FILE_LIMIT / 2 / 4096));

    term.pending_signal = SIGTERM;
    try {
        show_help("options", 3);
        FAIL() << "the search went on";
    } catch (const EndedBySignal& ended) {
        EXPECT_EQ(ended.sig, SIGTERM);
    } catch (const ScriptEnded&) {
        FAIL() << "the search ran to its end and waited";
    }
    EXPECT_EQ(help_missing_box.is_open, 0);
}

} // namespace
