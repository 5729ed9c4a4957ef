// Saving on a shared system: links that someone else may have planted are never
// followed, the name is resolved once at load, a name swapped before the open is never
// written through, and a save neither widens nor takes away anyone's access.
#include "safekeeping/safe_write.h"
#include "safekeeping/settings_location.h"
#include "safekeeping/system_calls.h"
#include "settings/file_status.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "shared_system_support.h"

#include <sys/mount.h>

namespace {

class SharedSave : public ::testing::Test {
  protected:
    ScratchDir dir;
    std::string path = dir.file("tamrk.inf");
    Bytes old_bytes;

    void SetUp() override {
        set_startup_defaults();
        name_settings_file(path);
        old_bytes = default_settings_image();
        put_word(old_bytes, OFF_POLL_PERIOD, 1234);
    }
    void TearDown() override {
        settings_before_open_hook = nullptr;
        settings_rename_call = ::renameat;
    }

    // What a save writes after load_and_edit.
    static Bytes new_bytes() {
        Bytes bytes = default_settings_image();
        put_word(bytes, OFF_POLL_PERIOD, 99);
        return bytes;
    }
    static void load_and_edit() {
        load_settings();
        poll_period = 99;
    }
};

// Someone else's private file with a recognisable first word and body.
Bytes secret_bytes() {
    Bytes secret(CONFIG_RECORD_SIZE, 'S');
    put_word(secret, OFF_VERSION, 3032);
    return secret;
}

struct LinkRuleCase {
    const char* what;
    uid_t link_owner;
    uid_t dir_owner;
    mode_t dir_mode;
    bool followed;
};

// The rule itself, for a process of user 1000: a link is followed when it is the user's
// own or root's, or its directory's owner's while nobody else can write that directory.
TEST(LinkRule, FollowsOnlyLinksNobodyElseCanHavePlanted) {
    const LinkRuleCase cases[] = {
        {"own link in a sticky shared directory", 1000, 0, 01777, true},
        {"root's link in a sticky shared directory", 0, 0, 01777, true},
        {"own link in another user's closed directory", 1000, 2000, 0755, true},
        {"another user's link in a sticky shared directory", 2000, 0, 01777, false},
        {"another user's link in a group-writable directory", 2000, 0, 02775, false},
        {"another user's link in a world-writable directory", 2000, 1000, 0777, false},
        {"another user's link in the user's own closed directory", 2000, 1000, 0755, false},
        {"another user's link in root's closed directory", 2000, 0, 0755, false},
        {"another user's link in that user's closed directory", 2000, 2000, 0755, true},
        {"another user's link in that user's private directory", 2000, 2000, 0700, true},
        {"another user's link in that user's sticky shared directory", 2000, 2000, 01777, false},
        {"another user's link in that user's group-writable directory", 2000, 2000, 0775, false},
        {"another user's link in that user's directory others may write", 2000, 2000, 0757, false},
    };
    for (const LinkRuleCase& c : cases)
        EXPECT_EQ(link_may_be_followed(c.link_owner, c.dir_owner, c.dir_mode, 1000), c.followed)
            << c.what;
}

// Root works in a world-writable sticky directory where another user has made the
// settings name a link to a root-only file: nothing of that file is read, and no save
// goes through the link, whatever the kernel's own protection of such links is set to.
TEST_F(SharedSave, OthersLinkInAStickyDirectoryIsNeitherReadNorWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root and a link owned by another user";
    const std::string secret = dir.file("secret");
    write_bytes(secret, secret_bytes());
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    ASSERT_EQ(chmod(dir.path.c_str(), 01777), 0);
    const ChildOutcome made =
        run_unprivileged([&] { return symlink(secret.c_str(), path.c_str()); });
    ASSERT_EQ(made.result, 0) << strerror(made.error);
    ASSERT_EQ(status_of(path).st_uid, NOBODY);

    load_and_edit();
    EXPECT_EQ(load_outcome, LoadOutcome::unsafe_link);
    EXPECT_TRUE(load_outcome_needs_warning(load_outcome));
    EXPECT_TRUE(load_outcome_blocks_save(load_outcome));
    EXPECT_EQ(config_record->bytes[OFF_STRINGS + 20], 0) << "the target was read";
    EXPECT_NE(config_record->bytes[28], 'S');

    EXPECT_EQ(save_settings(), -1);
    EXPECT_EQ(save_failure, SaveFailure::unsafe_link);
    EXPECT_STREQ(save_failure_reason(save_failure, save_error),
                 "a symbolic link that another user could have made");
    EXPECT_EQ(read_bytes(secret), secret_bytes());
    EXPECT_EQ(status_of(secret).st_mode & 07777, 0600u);
    EXPECT_TRUE(S_ISLNK(status_of(path).st_mode));
}

// A link in a directory that only root can write, made by a user who doesn't own that
// directory: not followed (it can't be told from one left from a time the directory was
// open to that user).
TEST_F(SharedSave, OthersLinkInRootsClosedDirectoryIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root and a link owned by another user";
    const std::string target = dir.file("target.inf");
    write_bytes(target, old_bytes);
    ASSERT_EQ(symlink("target.inf", path.c_str()), 0);
    ASSERT_EQ(lchown(path.c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    load_and_edit();
    EXPECT_EQ(load_outcome, LoadOutcome::unsafe_link);
    EXPECT_EQ(loaded_settings.location.refused_link, path);
    EXPECT_EQ(loaded_settings.location.refused_link_owner, NOBODY);
    EXPECT_EQ(save_settings(), -1);
    EXPECT_EQ(read_bytes(target), old_bytes);
}

// The link is swapped to another file between load and save: the save goes to the file
// that was read, and the new target is left alone.
TEST_F(SharedSave, LinkSwappedAfterLoadIsNotFollowedAgain) {
    const std::string first = dir.file("first.inf");
    const std::string second = dir.file("second.inf");
    write_bytes(first, old_bytes);
    write_bytes(second, secret_bytes());
    ASSERT_EQ(symlink("first.inf", path.c_str()), 0);
    load_and_edit();
    ASSERT_EQ(load_outcome, LoadOutcome::loaded);
    ASSERT_EQ(loaded_settings.bytes, old_bytes);

    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(symlink("second.inf", path.c_str()), 0);
    ASSERT_EQ(save_settings(), 0);
    EXPECT_EQ(read_bytes(first), new_bytes());
    EXPECT_EQ(read_bytes(second), secret_bytes());
}

// The directory of the name is swapped between load and save: the save still goes to
// the directory that was opened at load.
TEST_F(SharedSave, DirectorySwappedAfterLoadIsNotFollowed) {
    const std::string real = dir.file("real");
    const std::string other = dir.file("other");
    ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    const std::string place = dir.file("place");
    ASSERT_EQ(symlink("real", place.c_str()), 0);
    write_bytes(real + "/tamrk.inf", old_bytes);
    name_settings_file(place + "/tamrk.inf");
    load_and_edit();
    ASSERT_EQ(unlink(place.c_str()), 0);
    ASSERT_EQ(symlink("other", place.c_str()), 0);
    ASSERT_EQ(save_settings(), 0);
    EXPECT_EQ(read_bytes(real + "/tamrk.inf"), new_bytes());
    EXPECT_FALSE(access((other + "/tamrk.inf").c_str(), F_OK) == 0);
}

// Between the look at the name and its opening, the name becomes a link to a file with
// other hard links (which would be written in place): the save refuses and that file is
// untouched.
TEST_F(SharedSave, NameSwappedForALinkBeforeTheOpenIsNotWrittenThrough) {
    write_bytes(path, old_bytes);
    load_and_edit();
    static std::string victim, victim_link, name;
    victim = dir.file("victim");
    victim_link = dir.file("victim-link");
    name = path;
    write_bytes(victim, secret_bytes());
    ASSERT_EQ(link(victim.c_str(), victim_link.c_str()), 0);
    settings_before_open_hook = [] {
        unlink(name.c_str());
        if (symlink(victim.c_str(), name.c_str()) != 0) std::abort();
    };
    EXPECT_EQ(save_settings(), -1);
    EXPECT_EQ(save_failure, SaveFailure::name_changed);
    EXPECT_EQ(read_bytes(victim), secret_bytes());
}

// Between load and save the name becomes another hard link of someone else's file
// (which would be written in place): refused, and that file is untouched. Without the
// check root would overwrite it wherever the kernel lets such links be made.
TEST_F(SharedSave, NameSwappedForAnotherFilesHardLinkIsNotWrittenThrough) {
    write_bytes(path, old_bytes);
    load_and_edit();
    const std::string victim = dir.file("victim");
    write_bytes(victim, secret_bytes());
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(link(victim.c_str(), path.c_str()), 0);
    EXPECT_EQ(save_settings(), -1);
    EXPECT_EQ(save_failure, SaveFailure::other_file);
    EXPECT_EQ(read_bytes(victim), secret_bytes());
}

// The name becomes a pipe before the open: refused at once, without waiting for a reader.
TEST_F(SharedSave, NameSwappedForAPipeBeforeTheOpenIsRefusedAtOnce) {
    write_bytes(path, old_bytes);
    load_and_edit();
    static std::string name;
    name = path;
    settings_before_open_hook = [] {
        unlink(name.c_str());
        if (mkfifo(name.c_str(), 0666) != 0) std::abort();
    };
    EXPECT_EQ(save_settings(), -1);
    EXPECT_EQ(save_failure, SaveFailure::not_regular);
    EXPECT_STREQ(save_failure_reason(save_failure, save_error), "not a regular file");
}

// A private file whose ACL shuts the group out (group::---, though the mask allows rw, so
// the mode shows 0660) and that carries a user attribute: both survive a save, and the
// group gains nothing.
TEST_F(SharedSave, AclAndExtendedAttributesAreKept) {
    if (!have_extended_attributes) GTEST_SKIP() << "no extended attributes on this system";
    write_bytes(path, old_bytes);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const std::string acl = acl_value({{ACL_TAG_USER_OBJ, 6, ACL_NO_ID},
                                       {ACL_TAG_USER, 6, OTHER_USER},
                                       {ACL_TAG_GROUP_OBJ, 0, ACL_NO_ID},
                                       {ACL_TAG_MASK, 6, ACL_NO_ID},
                                       {ACL_TAG_OTHER, 0, ACL_NO_ID}});
    if (lsetxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no ACLs on this file system: " << strerror(errno);
    if (lsetxattr(path.c_str(), "user.tamsetup-test", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system: " << strerror(errno);
    const mode_t mode_before = status_of(path).st_mode & 07777;
    bool present = false;
    const std::string acl_before = attribute(path, "system.posix_acl_access", present);
    const ino_t inode_before = status_of(path).st_ino;

    load_and_edit();
    ASSERT_EQ(save_settings(), 0) << strerror(errno);
    // The owner saves: the replacement can carry everything, so it is the one taken.
    EXPECT_NE(status_of(path).st_ino, inode_before);
    EXPECT_EQ(read_bytes(path), new_bytes());
    EXPECT_EQ(status_of(path).st_mode & 07777, mode_before);
    EXPECT_EQ(attribute(path, "system.posix_acl_access", present), acl_before);
    EXPECT_TRUE(present);
    EXPECT_EQ(attribute(path, "user.tamsetup-test", present), "kept");
    EXPECT_TRUE(present);
}

// A directory whose default ACL lets the group in: a replacement made there would get
// that ACL, though the file it replaces had none.
TEST_F(SharedSave, ReplacementTakesNoAclFromItsDirectory) {
    if (!have_extended_attributes) GTEST_SKIP() << "no extended attributes on this system";
    write_bytes(path, old_bytes);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const std::string acl = acl_value({{ACL_TAG_USER_OBJ, 7, ACL_NO_ID},
                                       {ACL_TAG_GROUP_OBJ, 7, ACL_NO_ID},
                                       {ACL_TAG_GROUP, 6, SHARED_GROUP},
                                       {ACL_TAG_MASK, 7, ACL_NO_ID},
                                       {ACL_TAG_OTHER, 5, ACL_NO_ID}});
    if (lsetxattr(dir.path.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no ACLs on this file system: " << strerror(errno);
    const ino_t inode_before = status_of(path).st_ino;
    load_and_edit();
    ASSERT_EQ(save_settings(), 0) << strerror(errno);
    EXPECT_EQ(read_bytes(path), new_bytes());
    EXPECT_EQ(status_of(path).st_mode & 07777, 0600u);
    bool present = true;
    attribute(path, "system.posix_acl_access", present);
    EXPECT_FALSE(present) << "the group gained access";
    // The inherited ACL is taken off the replacement, which then carries the file's access
    // exactly: the file is replaced, not written in place.
    EXPECT_NE(status_of(path).st_ino, inode_before) << "written in place";
}

// A set-group-id file of another owner: a change of owner clears the set-id bits, so the
// replacement gets its owner before its bits, and it carries them all; the file is
// replaced, not written in place.
TEST_F(SharedSave, SetIdFileOfAnotherOwnerIsReplacedWithItsBits) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file another owner";
    write_bytes(path, old_bytes);
    ASSERT_EQ(chown(path.c_str(), NOBODY, SHARED_GROUP), 0);
    ASSERT_EQ(chmod(path.c_str(), 04640), 0);
    const ino_t before = status_of(path).st_ino;
    load_and_edit();
    ASSERT_EQ(save_settings(), 0) << strerror(errno);
    const struct stat after = status_of(path);
    EXPECT_EQ(read_bytes(path), new_bytes());
    EXPECT_EQ(after.st_uid, NOBODY);
    EXPECT_EQ(after.st_gid, SHARED_GROUP);
    EXPECT_EQ(after.st_mode & 07777, 04640u);
    EXPECT_NE(after.st_ino, before) << "written in place";
}

// A shared group directory: the file belongs to one user, another in the group may write
// it and the directory. The save keeps the file hers, with its group and mode.
TEST_F(SharedSave, SaveByAGroupMemberKeepsTheOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of two other users";
    write_bytes(path, old_bytes);
    ASSERT_EQ(chown(path.c_str(), NOBODY, SHARED_GROUP), 0);
    ASSERT_EQ(chmod(path.c_str(), 0660), 0);
    ASSERT_EQ(chown(dir.path.c_str(), 0, SHARED_GROUP), 0);
    ASSERT_EQ(chmod(dir.path.c_str(), 0770), 0);
    const ino_t before = status_of(path).st_ino;
    const ChildOutcome outcome = run_as(OTHER_USER, OTHER_USER, SHARED_GROUP, [] {
        load_and_edit();
        return save_settings();
    });
    ASSERT_EQ(outcome.result, 0) << strerror(outcome.error);
    const struct stat after = status_of(path);
    EXPECT_EQ(after.st_uid, NOBODY);
    EXPECT_EQ(after.st_gid, SHARED_GROUP);
    EXPECT_EQ(after.st_mode & 07777, 0660u);
    EXPECT_EQ(after.st_ino, before) << "written in place";
    EXPECT_EQ(read_bytes(path), new_bytes());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"tamrk.inf"});
}

int rename_error;
int refusing_rename(int, const char*, int, const char*) {
    errno = rename_error;
    return -1;
}

// A rename that the file system refuses for a file that is a mount point (EBUSY) or on
// another mount (EXDEV): the file itself is written in place, and no temporary stays.
TEST_F(SharedSave, RenameRefusedByAMountFallsBackToInPlace) {
    for (const int error : {EBUSY, EXDEV}) {
        SCOPED_TRACE(strerror(error));
        write_bytes(path, old_bytes);
        const ino_t before = status_of(path).st_ino;
        load_and_edit();
        rename_error = error;
        settings_rename_call = refusing_rename;
        const int result = save_settings();
        settings_rename_call = ::renameat;
        ASSERT_EQ(result, 0) << strerror(errno);
        EXPECT_EQ(read_bytes(path), new_bytes());
        EXPECT_EQ(status_of(path).st_ino, before);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"tamrk.inf"});
    }
}

// Any other refusal of the rename is a failed save with the old file as it was.
TEST_F(SharedSave, RenameRefusedOtherwiseIsAFailedSave) {
    write_bytes(path, old_bytes);
    load_and_edit();
    rename_error = EIO;
    settings_rename_call = refusing_rename;
    const int result = save_settings();
    settings_rename_call = ::renameat;
    EXPECT_EQ(result, -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(read_bytes(path), old_bytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"tamrk.inf"});
}

// A settings file bind-mounted over the name can't be renamed over; it is written in
// place.
TEST_F(SharedSave, BindMountedFileIsWrittenInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount";
    const std::string source = dir.file("source.inf");
    write_bytes(source, old_bytes);
    write_bytes(path, Bytes{});
    if (mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts not allowed here: " << strerror(errno);
    load_and_edit();
    const int result = save_settings();
    const int error = errno;
    const Bytes seen = read_bytes(path);
    umount2(path.c_str(), MNT_DETACH);
    ASSERT_EQ(result, 0) << strerror(error);
    EXPECT_EQ(seen, new_bytes());
    EXPECT_EQ(read_bytes(source), new_bytes());
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"source.inf", "tamrk.inf"}));
}

} // namespace
