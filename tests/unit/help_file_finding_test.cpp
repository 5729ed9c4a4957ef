// Which help file is taken: one in the current directory only when no other user could
// have put it there or chosen its text, found in capitals too, and only a regular file
// with something in it, off the proc and sys file systems; otherwise the installed one,
// and the first F1 says which file was passed over and why.
#include "help/help_file.h"
#include "help/help_viewer.h"
#include "settings_test_support.h"
#include "terminal/key_codes.h"
#include "test_support.h"

#include <fcntl.h>

namespace {

const char TOPIC[] = ":options03 10 10 20 1\nthe local text\n";

class HelpFileFinding : public HeadlessTest {
  protected:
    ScratchDir dir;
    std::string before;
    void SetUp() override {
        HeadlessTest::SetUp();
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        before = here;
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
    }
    void TearDown() override {
        open_help_file(nullptr);
        reset_help_file_state();
        EXPECT_EQ(chdir(before.c_str()), 0);
        HeadlessTest::TearDown();
    }
    void write_text(const std::string& path, const std::string& text) {
        write_bytes(path, Bytes(text.begin(), text.end()));
    }
};

TEST_F(HelpFileFinding, OwnFileHereIsTaken) {
    write_text(dir.file("tamsetup.hlp"), TOPIC);
    open_help_file("tamsetup.hlp");
    ASSERT_NE(help_file, nullptr);
    EXPECT_EQ(help_file_choice.used, "tamsetup.hlp");
    EXPECT_EQ(help_file_choice.passed_over, "");
    EXPECT_EQ(help_file_bytes, long(sizeof TOPIC - 1));
}

// Copied from a DOS drive: the name in capitals is found when the name itself isn't there.
TEST_F(HelpFileFinding, NameInCapitalsIsFound) {
    write_text(dir.file("TAMSETUP.HLP"), TOPIC);
    open_help_file("tamsetup.hlp");
    ASSERT_NE(help_file, nullptr);
    EXPECT_EQ(help_file_choice.used, "TAMSETUP.HLP");
    EXPECT_EQ(help_file_choice.passed_over, "");
}

// Files here that are passed over for the installed one, each with its reason.
TEST_F(HelpFileFinding, FilesThatArePassedOverSayWhy) {
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
    };
    const std::string sys_file = "/sys/devices/system/cpu/online";
    const Case cases[] = {
        {"an empty file", [&] { write_text(dir.file("tamsetup.hlp"), ""); }, "it is empty"},
        {"a directory", [&] { mkdir(dir.file("tamsetup.hlp").c_str(), 0755); },
         "it is not a regular file"},
        {"a link to a file of the sys file system",
         [&] { symlink(sys_file.c_str(), dir.file("tamsetup.hlp").c_str()); },
         "it is on the sys file system"},
        {"a link to a device", [&] { symlink("/dev/zero", dir.file("tamsetup.hlp").c_str()); },
         "it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.reason == std::string("it is on the sys file system") &&
            access(sys_file.c_str(), R_OK) != 0)
            continue; // no sys file system here
        c.make();
        open_help_file("tamsetup.hlp");
        EXPECT_EQ(help_file_choice.passed_over, "tamsetup.hlp");
        EXPECT_EQ(help_file_choice.reason, c.reason);
        EXPECT_NE(help_file_choice.used, "tamsetup.hlp");
        remove(dir.file("tamsetup.hlp").c_str());
    }
}

// The kinds of file that are never read as help, whatever their name and owner.
TEST(HelpFileRefusal, OnlyARegularFileWithSomethingInItOffProcAndSys) {
    constexpr long EXT4 = 0xEF53, PROC = 0x9fa0, SYS = 0x62656572, TMPFS = 0x01021994;
    struct Case {
        mode_t mode;
        off_t size;
        long file_system;
        const char* refusal;
    };
    const Case cases[] = {
        {S_IFREG | 0644, 100, EXT4, nullptr},
        {S_IFREG | 0644, 1, TMPFS, nullptr},
        {S_IFREG | 0644, 0, EXT4, "it is empty"},
        {S_IFREG | 0400, 4096, PROC, "it is on the proc file system"},
        {S_IFREG | 0444, 4096, SYS, "it is on the sys file system"},
        {S_IFIFO | 0644, 0, EXT4, "it is not a regular file"},
        {S_IFCHR | 0644, 0, EXT4, "it is not a regular file"},
        {S_IFDIR | 0755, 4096, EXT4, "it is not a regular file"},
        {S_IFSOCK | 0755, 0, EXT4, "it is not a regular file"},
    };
    for (const Case& c : cases) {
        const char* got = help_file_refusal(c.mode, c.size, c.file_system);
        EXPECT_EQ(std::string(got ? got : "(read)"), std::string(c.refusal ? c.refusal : "(read)"))
            << std::oct << c.mode << std::dec << " " << c.size << " " << std::hex << c.file_system;
    }
}

// A link to a pipe whose writer has something in it: the pipe is not read, so what the
// writer put in stays there for its reader.
TEST_F(HelpFileFinding, PipeWithAWriterIsNotRead) {
    const std::string pipe_name = dir.file("pipe");
    ASSERT_EQ(mkfifo(pipe_name.c_str(), 0600), 0);
    const int reader = open(pipe_name.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = open(pipe_name.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0) << strerror(errno);
    ASSERT_EQ(write(writer, TOPIC, sizeof TOPIC - 1), ssize_t(sizeof TOPIC - 1));
    ASSERT_EQ(symlink("pipe", dir.file("tamsetup.hlp").c_str()), 0);
    open_help_file("tamsetup.hlp");
    EXPECT_EQ(help_file_choice.reason, "it is not a regular file");
    char got[sizeof TOPIC] = {};
    EXPECT_EQ(read(reader, got, sizeof got), ssize_t(sizeof TOPIC - 1)) << "the pipe was read";
    close(writer);
    close(reader);
}

// Another user's help file here, or root's link here to another user's file: the owner
// chooses what the help tells the sysop, so it is passed over.
TEST_F(HelpFileFinding, AnotherUsersFileHereIsPassedOver) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
    write_text(dir.file("tamsetup.hlp"), TOPIC);
    ASSERT_EQ(chown(dir.file("tamsetup.hlp").c_str(), NOBODY, NOBODY), 0);
    open_help_file("tamsetup.hlp");
    EXPECT_EQ(help_file_choice.passed_over, "tamsetup.hlp");
    EXPECT_EQ(help_file_choice.reason, "it belongs to nobody");
    EXPECT_NE(help_file_choice.used, "tamsetup.hlp");

    ASSERT_EQ(rename(dir.file("tamsetup.hlp").c_str(), dir.file("theirs").c_str()), 0);
    ASSERT_EQ(symlink("theirs", dir.file("tamsetup.hlp").c_str()), 0);
    open_help_file("tamsetup.hlp");
    EXPECT_EQ(help_file_choice.reason, "it belongs to nobody");
}

// Another user's link here, in a directory all may write: not followed, whatever it leads
// to (here root's own help text).
TEST_F(HelpFileFinding, AnotherUsersLinkHereIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, and another user to make the link";
    write_text(dir.file("mine"), TOPIC);
    ASSERT_EQ(chmod(dir.path.c_str(), 01777), 0);
    const std::string link = dir.file("tamsetup.hlp");
    const ChildOutcome made = run_unprivileged([&] { return symlink("mine", link.c_str()); });
    ASSERT_EQ(made.result, 0) << strerror(made.error);
    open_help_file("tamsetup.hlp");
    EXPECT_EQ(help_file_choice.passed_over, "tamsetup.hlp");
    EXPECT_EQ(help_file_choice.reason, "tamsetup.hlp is a link of nobody's");
}

// The first F1 after a file was passed over names it and the reason, then shows the help
// as usual; later ones go straight to the help.
TEST_F(HelpFileFinding, FirstF1SaysWhatWasPassedOver) {
    write_text(dir.file("tamsetup.hlp"), "");
    open_help_file("tamsetup.hlp");
    ASSERT_EQ(help_file_choice.reason, "it is empty");
    term.key(ascii_key_code('x'));
    try {
        show_help_file_note();
    } catch (const ScriptEnded&) {
    }
    EXPECT_EQ(help_file_note_box.height, 8);
    // The rows as the window showed them, each as wide as the window.
    const auto row = [](int n, const std::string& text) {
        const std::string shown = help_file_note_box.items[n].text;
        return shown.size() == 50 && shown.starts_with(text) &&
               shown.find_first_not_of(' ', text.size()) == std::string::npos;
    };
    EXPECT_TRUE(row(1, " This help file was passed over:"));
    EXPECT_TRUE(row(2, "   tamsetup.hlp"));
    EXPECT_TRUE(row(3, "   it is empty"));
    EXPECT_TRUE(row(4, " The installed help file is shown instead.") ||
                row(4, " No installed help file was found either."));
    EXPECT_EQ(help_file_note_box.is_open, 0) << "the key did not close the note";
    // Once is enough.
    help_file_note_box.height = 0;
    show_help_file_note();
    EXPECT_EQ(help_file_note_box.height, 0);
}

// A search reads no more than the file's size at the opening, even when it has grown since.
TEST_F(HelpFileFinding, SearchReadsNoMoreThanTheSizeAtTheOpening) {
    write_text(dir.file("tamsetup.hlp"), ";\n");
    open_help_file("tamsetup.hlp");
    ASSERT_NE(help_file, nullptr);
    EXPECT_EQ(help_file_bytes, 2);
    write_text(dir.file("tamsetup.hlp"), std::string(";\n") + TOPIC);
    term.key(ascii_key_code('x'));
    try {
        show_help("options", 3);
    } catch (const ScriptEnded&) {
    }
    EXPECT_EQ(help_window.is_open, 0);
    EXPECT_NE(screen_text(10, 10, 14), "the local text");
    for (Window* w : {&help_window, &help_missing_box, &help_not_loaded_box})
        if (w->is_open) close_window(w);
}

} // namespace
