// The order in which a save makes its bytes last: the new file flushed, then linked in
// and renamed, then the directory flushed; and what a failed flush means.
#include "safekeeping/safe_write.h"
#include "safekeeping/system_calls.h"
#include "settings/file_status.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "settings_test_support.h"

namespace {

// Entries are added before the real call is made, so a call that fails is in the list too.
std::vector<std::string> calls;
int failing_fsync_of_kind = 0; // 0 none, else S_IFREG or S_IFDIR

int recording_fsync(int fd) {
    struct stat st {};
    fstat(fd, &st);
    const bool is_dir = S_ISDIR(st.st_mode);
    calls.push_back(is_dir ? "fsync dir" : "fsync file");
    // Masking with S_IFMT leaves only the file type, so the default 0 matches neither a regular
    // file nor a directory. On a match the real fsync is skipped and the save sees -1 with EIO.
    if (failing_fsync_of_kind == int(st.st_mode & S_IFMT)) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

ssize_t recording_write(int fd, const void* data, size_t size) {
    // A run of writes counts as one entry, so the expected lists don't depend on how many pieces
    // the save writes: write, write, fsync gives "write", "fsync file".
    if (calls.empty() || calls.back() != "write") calls.push_back("write");
    return ::write(fd, data, size);
}

int recording_link(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    calls.push_back("link");
    return ::linkat(from_dir, from, to_dir, to, flags);
}

int recording_rename(int from_dir, const char* from, int to_dir, const char* to) {
    calls.push_back("rename");
    return ::renameat(from_dir, from, to_dir, to);
}

class SaveDurability : public ::testing::Test {
  protected:
    ScratchDir dir;
    std::string path = dir.file("tamrk.inf");
    // Differs from new_bytes() only in the poll period, 1234 against 99, so reading the file back
    // tells which version it holds.
    Bytes old_bytes = default_settings_image();

    void SetUp() override {
        set_startup_defaults();
        name_settings_file(path);
        put_word(old_bytes, OFF_POLL_PERIOD, 1234);
        calls.clear();
        failing_fsync_of_kind = 0;
        settings_write_call = recording_write;
        settings_fsync_call = recording_fsync;
        settings_link_call = recording_link;
        settings_rename_call = recording_rename;
    }
    // The hooks are globals that outlive the fixture; left in place, they would carry over into
    // later tests. The unnamed-file switch is restored here because some tests turn it off.
    void TearDown() override {
        settings_write_call = ::write;
        settings_fsync_call = ::fsync;
        settings_link_call = ::linkat;
        settings_rename_call = ::renameat;
        settings_try_unnamed_temp = true;
    }
    void load_existing() {
        write_bytes(path, old_bytes);
        load_settings();
        // Set after the load, so that the value read from the file can't replace it.
        poll_period = 99;
    }
    static Bytes new_bytes() {
        Bytes bytes = default_settings_image();
        put_word(bytes, OFF_POLL_PERIOD, 99);
        return bytes;
    }
};

using Calls = std::vector<std::string>;

TEST_F(SaveDurability, ReplacementIsFlushedBeforeItIsRenamedAndTheDirectoryAfter) {
    if (!have_unnamed_files) GTEST_SKIP() << "no unnamed files on this system";
    load_existing();
    ASSERT_EQ(save_settings(), 0);
    // An unnamed file has no name to rename, and linkat won't replace an existing entry, so it is
    // linked in first and then renamed over the old file.
    EXPECT_EQ(calls, (Calls{"write", "fsync file", "link", "rename", "fsync dir"}));
    EXPECT_EQ(save_failure, SaveFailure::none);
    EXPECT_EQ(read_bytes(path), new_bytes());
}

TEST_F(SaveDurability, NamedTemporaryFileTakesTheSameOrder) {
    settings_try_unnamed_temp = false;
    load_existing();
    ASSERT_EQ(save_settings(), 0);
    // This temporary has a name from the start, so no link step appears.
    EXPECT_EQ(calls, (Calls{"write", "fsync file", "rename", "fsync dir"}));
}

TEST_F(SaveDurability, NewFileIsLinkedInUnderItsNameAfterTheFlush) {
    if (!have_unnamed_files) GTEST_SKIP() << "no unnamed files on this system";
    // No file was written to the path beforehand, so the link can give the final name directly and
    // no rename is needed.
    load_settings();
    ASSERT_EQ(save_settings(), 0);
    EXPECT_EQ(calls, (Calls{"write", "fsync file", "link", "fsync dir"}));
    EXPECT_EQ(dir.entries(), Calls{"tamrk.inf"});
}

TEST_F(SaveDurability, InPlaceWriteIsFlushed) {
    load_existing();
    // A second hard link makes the save write in place, as a rename would leave the other name
    // with the old bytes. No directory entry changes, hence no directory flush.
    ASSERT_EQ(link(path.c_str(), dir.file("other").c_str()), 0);
    ASSERT_EQ(save_settings(), 0);
    EXPECT_EQ(calls, (Calls{"write", "fsync file"}));
}

// The new file could not be made to last: a failed save, the old file as it was.
TEST_F(SaveDurability, FailedFlushOfTheNewFileIsAFailedSave) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        settings_try_unnamed_temp = unnamed;
        // Puts the old file back and loads it afresh for each kind of temporary.
        load_existing();
        failing_fsync_of_kind = S_IFREG;
        errno = 0;
        EXPECT_EQ(save_settings(), -1);
        EXPECT_EQ(errno, EIO);
        EXPECT_EQ(save_failure, SaveFailure::system_error);
        EXPECT_EQ(read_bytes(path), old_bytes);
        // The temporary must be gone as well, not just the old bytes kept.
        EXPECT_EQ(dir.entries(), Calls{"tamrk.inf"});
    }
}

// The new bytes are in place, but the rename may not outlast a crash: reported as such.
TEST_F(SaveDurability, FailedFlushOfTheDirectoryIsReported) {
    load_existing();
    failing_fsync_of_kind = S_IFDIR;
    // The result is still 0, so a caller learns of the failed directory flush only from
    // save_failure.
    EXPECT_EQ(save_settings(), 0);
    EXPECT_EQ(save_failure, SaveFailure::not_durable);
    EXPECT_STREQ(save_failure_reason(save_failure, save_error),
                 "saved, but perhaps not yet safe on disk");
    EXPECT_EQ(read_bytes(path), new_bytes());
}

} // namespace
