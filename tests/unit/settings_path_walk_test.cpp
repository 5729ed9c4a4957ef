// The walk to the settings file: every symbolic link on the way is judged by who could have
// made it, whatever the kernel's own protection of such links is set to (the walk never
// lets the kernel follow one); the default name is found in another case; and a save
// never makes the default name beside one that differs from it only in case.
#include "safekeeping/settings_location.h"
#include "safekeeping/system_calls.h"
#include "settings/compare_and_swap.h"
#include "settings/file_status.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "shared_system_support.h"

#include <fcntl.h>

namespace {

class PathWalk : public ::testing::Test {
  protected:
    ScratchDir dir;
    Bytes old_bytes;
    void SetUp() override {
        set_startup_defaults();
        old_bytes = default_settings_image();
        put_word(old_bytes, OFF_POLL_PERIOD, 1234);
    }
    void TearDown() override { reset_settings_file_state(); }

    // Loads name, changes a field and saves; the save's result.
    int load_edit_save(const std::string& name) {
        name_settings_file(name);
        load_settings();
        poll_period = 99;
        return save_settings();
    }
};

// The names in dir other than hidden ones (the writers' lock file stays beside the settings).
std::vector<std::string> settings_names(const ScratchDir& dir) {
    std::vector<std::string> names;
    for (const std::string& name : dir.entries())
        if (!name.starts_with('.')) names.push_back(name);
    return names;
}

Bytes edited_bytes() {
    Bytes bytes = default_settings_image();
    put_word(bytes, OFF_POLL_PERIOD, 99);
    return bytes;
}

// Another user's link as a directory on the way, in a sticky directory all may write: the
// walk stops there and names the link and its owner; the private file it leads to is
// neither read nor written.
TEST_F(PathWalk, OthersDirectoryLinkOnTheWayIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, and another user to make the link";
    const std::string pub = dir.file("pub"), vault = dir.file("v");
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(pub.c_str(), 01777), 0);
    ASSERT_EQ(chmod(pub.c_str(), 01777), 0);
    ASSERT_EQ(mkdir(vault.c_str(), 0700), 0);
    write_bytes(vault + "/tamrk.inf", old_bytes);
    const std::string node = pub + "/node";
    const ChildOutcome made =
        run_unprivileged([&] { return symlink(vault.c_str(), node.c_str()); });
    ASSERT_EQ(made.result, 0) << strerror(made.error);

    EXPECT_EQ(load_edit_save(node + "/tamrk.inf"), -1);
    EXPECT_EQ(load_outcome, LoadOutcome::unsafe_link);
    EXPECT_EQ(loaded_settings.location.refused_link, node);
    EXPECT_EQ(loaded_settings.location.refused_link_owner, NOBODY);
    EXPECT_EQ(save_failure, SaveFailure::unsafe_link);
    EXPECT_NE(poll_period, 1234) << "the file behind the link was read";
    EXPECT_EQ(read_bytes(vault + "/tamrk.inf"), old_bytes);
    // Reached through a link of root's own that leads into the shared directory: the same.
    const std::string way = dir.file("way");
    ASSERT_EQ(symlink("pub", way.c_str()), 0);
    EXPECT_EQ(load_edit_save(way + "/node/tamrk.inf"), -1);
    EXPECT_EQ(load_outcome, LoadOutcome::unsafe_link);
    EXPECT_EQ(loaded_settings.location.refused_link, dir.path + "/pub/node");
    EXPECT_EQ(read_bytes(vault + "/tamrk.inf"), old_bytes);
    // And through one that names the shared directory from the root: the link is named by
    // the path the walk took from there.
    const std::string from_root = dir.file("from_root");
    ASSERT_EQ(symlink(pub.c_str(), from_root.c_str()), 0);
    EXPECT_EQ(load_edit_save(from_root + "/node/tamrk.inf"), -1);
    EXPECT_EQ(load_outcome, LoadOutcome::unsafe_link);
    EXPECT_EQ(loaded_settings.location.refused_link, pub + "/node");
    EXPECT_EQ(read_bytes(vault + "/tamrk.inf"), old_bytes);
}

// Root works on a user's settings in that user's own home, through links the user made
// there, as a directory on the way and as the final name: followed, read and saved.
TEST_F(PathWalk, UsersOwnLinksInTheirHomeAreFollowedByRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, and another user's home";
    const std::string home = dir.file("home"), real = dir.file("home/real");
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(real.c_str(), 0755), 0);
    write_bytes(real + "/node.inf", old_bytes);
    ASSERT_EQ(chown(real.c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(chown((real + "/node.inf").c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(chown(home.c_str(), NOBODY, NOBODY), 0);
    const std::string bbs = home + "/bbs", name = real + "/tamrk.inf";
    const ChildOutcome made = run_unprivileged(
        [&] { return symlink("real", bbs.c_str()) == 0 ? symlink("node.inf", name.c_str()) : -1; });
    ASSERT_EQ(made.result, 0) << strerror(made.error);

    ASSERT_EQ(load_edit_save(bbs + "/tamrk.inf"), 0) << strerror(save_error);
    EXPECT_EQ(load_outcome, LoadOutcome::loaded);
    EXPECT_EQ(read_bytes(real + "/node.inf"), edited_bytes());
    EXPECT_EQ(status_of(real + "/node.inf").st_uid, NOBODY);
}

// The same user's link in a home that a group may write is one the group could have made:
// not followed.
TEST_F(PathWalk, LinkInAGroupWritableHomeIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, and another user's home";
    const std::string home = dir.file("home");
    ASSERT_EQ(mkdir(home.c_str(), 0775), 0);
    ASSERT_EQ(chmod(home.c_str(), 0775), 0);
    ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
    write_bytes(dir.file("real/tamrk.inf"), old_bytes);
    ASSERT_EQ(symlink("../real", (home + "/bbs").c_str()), 0);
    ASSERT_EQ(lchown((home + "/bbs").c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(chown(home.c_str(), NOBODY, NOBODY), 0);
    EXPECT_EQ(load_edit_save(home + "/bbs/tamrk.inf"), -1);
    EXPECT_EQ(load_outcome, LoadOutcome::unsafe_link);
    EXPECT_EQ(loaded_settings.location.refused_link, home + "/bbs");
    EXPECT_EQ(read_bytes(dir.file("real/tamrk.inf")), old_bytes);
}

// A directory that may be searched but not read (0711) is walked through as a bare path:
// its files are read and saved, and it is kept as a path (no scan of its names, no flush).
TEST_F(PathWalk, SearchOnlyDirectoryIsWalkedThrough) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, so that an ordinary user meets the bits";
    const std::string closed = dir.file("closed");
    ASSERT_EQ(mkdir(closed.c_str(), 0711), 0);
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    ASSERT_EQ(chmod(closed.c_str(), 0711), 0);
    write_bytes(closed + "/tamrk.inf", old_bytes);
    write_bytes(closed + "/OTHER.INF", old_bytes);
    ASSERT_EQ(chown((closed + "/tamrk.inf").c_str(), NOBODY, NOBODY), 0);
    const std::string name = closed + "/tamrk.inf", other = closed + "/other.inf";
    const ChildOutcome walked = run_unprivileged([&] {
        SettingsLocation where;
        if (!resolve_settings_location(name.c_str(), where)) return 1;
        if (!where.dir_path_only || where.name != "tamrk.inf") return 2;
        // No listing, so the name in another case is not found: the name alone.
        if (!resolve_settings_location(other.c_str(), where, NameLookup::or_case_variant)) return 3;
        if (where.name != "other.inf" || !where.case_variants.empty()) return 4;
        return load_edit_save(name) == 0 || save_failure == SaveFailure::not_durable ? 0 : 5;
    });
    if (have_path_only_open) {
        EXPECT_EQ(walked.result, 0) << strerror(walked.error);
        EXPECT_EQ(read_bytes(closed + "/tamrk.inf"), edited_bytes());
    } else {
        // Where no directory opens as a bare path, the walk stops there, saying why.
        EXPECT_EQ(walked.result, 1);
        EXPECT_EQ(walked.error, EACCES);
        EXPECT_EQ(read_bytes(closed + "/tamrk.inf"), old_bytes);
    }
}

// Links that lead round in a circle end the walk, as the system's own limit would.
TEST_F(PathWalk, CircleOfLinksEnds) {
    ASSERT_EQ(symlink("b", dir.file("a").c_str()), 0);
    ASSERT_EQ(symlink("a", dir.file("b").c_str()), 0);
    SettingsLocation where;
    EXPECT_FALSE(resolve_settings_location(dir.file("a/tamrk.inf").c_str(), where));
    EXPECT_EQ(where.error, ELOOP);
    EXPECT_FALSE(resolve_settings_location(dir.file("a").c_str(), where));
    EXPECT_EQ(where.error, ELOOP);
}

// Components the walk takes apart itself: "..", ".", doubled slashes, a file on the way.
TEST_F(PathWalk, DotsAndSlashesWalkAsTheSystemWalksThem) {
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    write_bytes(dir.file("tamrk.inf"), old_bytes);
    const std::string names[] = {dir.path + "/sub/../tamrk.inf", dir.path + "//./tamrk.inf",
                                 dir.path + "/sub/./..//tamrk.inf"};
    for (const std::string& name : names) {
        SettingsLocation where;
        ASSERT_TRUE(resolve_settings_location(name.c_str(), where)) << name;
        struct stat in_dir {
        }, expected{};
        ASSERT_EQ(fstatat(where.dir_fd, where.name.c_str(), &in_dir, 0), 0) << name;
        ASSERT_EQ(stat(dir.file("tamrk.inf").c_str(), &expected), 0);
        EXPECT_EQ(in_dir.st_ino, expected.st_ino) << name;
        release_settings_location(where);
    }
    SettingsLocation where;
    EXPECT_FALSE(resolve_settings_location(dir.file("tamrk.inf/x").c_str(), where));
    EXPECT_EQ(where.error, ENOTDIR);
}

// A name in another case found in place of the given one, with what is known about it.
struct CaseCase {
    const char* what;
    std::vector<const char*> files;
    bool resolved;
    const char* name;                  // the final name used
    const char* found_as;              // the variant used in place of the name, or ""
    std::vector<std::string> variants; // names beside it in another case
};

TEST_F(PathWalk, DefaultNameIsFoundInAnotherCase) {
    const CaseCase cases[] = {
        {"the name alone", {"tamrk.inf"}, true, "tamrk.inf", "", {}},
        {"in capitals", {"TAMRK.INF"}, true, "TAMRK.INF", "TAMRK.INF", {}},
        {"in mixed case", {"Tamrk.Inf"}, true, "Tamrk.Inf", "Tamrk.Inf", {}},
        {"the name and one in capitals",
         {"tamrk.inf", "TAMRK.INF"},
         true,
         "tamrk.inf",
         "",
         {"TAMRK.INF"}},
        {"two in other cases",
         {"TAMRK.INF", "Tamrk.inf"},
         false,
         "",
         "",
         {"TAMRK.INF", "Tamrk.inf"}},
        {"none",
         {"tamrk.inf.bak", "TAMRK.IN", "tamrk.ini", "TAMRKXINF"},
         true,
         "tamrk.inf",
         "",
         {}},
    };
    for (const CaseCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir here;
        for (const char* file : c.files) write_bytes(here.file(file), old_bytes);
        SettingsLocation where;
        const std::string name = here.file("tamrk.inf");
        EXPECT_EQ(resolve_settings_location(name.c_str(), where, NameLookup::or_case_variant),
                  c.resolved);
        EXPECT_EQ(where.ambiguous, !c.resolved);
        if (c.resolved) {
            EXPECT_EQ(where.name, c.name);
        }
        EXPECT_EQ(where.found_as, c.found_as);
        EXPECT_EQ(where.case_variants, c.variants);
        // Looked up exactly, as a name given on the command line is, no other is taken.
        SettingsLocation exact;
        ASSERT_TRUE(resolve_settings_location(name.c_str(), exact));
        EXPECT_EQ(exact.name, "tamrk.inf");
        EXPECT_TRUE(exact.case_variants.empty());
        release_settings_location(where);
        release_settings_location(exact);
    }
}

// Loading the default name from the current directory: the file in capitals is read and
// saved under its own name, and the name shown is the one it has; two in other cases are
// neither read nor written.
TEST_F(PathWalk, LoadAndSaveUseTheNameFoundInAnotherCase) {
    write_bytes(dir.file("TAMRK.INF"), old_bytes);
    const ChildOutcome run = run_in_child(
        [&] {
            if (chdir(dir.path.c_str()) != 0) return 1;
            name_settings_file("");
            load_settings();
            if (load_outcome != LoadOutcome::loaded || poll_period != 1234) return 2;
            if (std::string(settings_path) != "TAMRK.INF") return 3;
            poll_period = 99;
            if (save_settings() != 0) return 4;
            return 0;
        },
        false);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(read_bytes(dir.file("TAMRK.INF")), edited_bytes());
    EXPECT_EQ(settings_names(dir), std::vector<std::string>{"TAMRK.INF"});

    write_bytes(dir.file("Tamrk.inf"), old_bytes);
    const ChildOutcome two = run_in_child(
        [&] {
            if (chdir(dir.path.c_str()) != 0) return 1;
            name_settings_file("");
            load_settings();
            if (load_outcome != LoadOutcome::ambiguous) return 2;
            if (!load_outcome_blocks_save(load_outcome)) return 3;
            if (!load_outcome_needs_warning(load_outcome)) return 4;
            if (poll_period == 1234) return 5;
            return save_settings() == -1 ? 0 : 6;
        },
        false);
    EXPECT_EQ(two.result, 0);
    EXPECT_EQ(settings_names(dir), (std::vector<std::string>{"TAMRK.INF", "Tamrk.inf"}));
    EXPECT_EQ(read_bytes(dir.file("Tamrk.inf")), old_bytes);
}

// A name in another case is a name like any other: another user's link under it is not
// followed.
TEST_F(PathWalk, LinkInAnotherCaseIsJudgedLikeAnyName) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root and a link owned by another user";
    write_bytes(dir.file("secret"), old_bytes);
    ASSERT_EQ(chmod(dir.path.c_str(), 01777), 0);
    const std::string link = dir.file("TAMRK.INF");
    const ChildOutcome made = run_unprivileged([&] { return symlink("secret", link.c_str()); });
    ASSERT_EQ(made.result, 0) << strerror(made.error);
    SettingsLocation where;
    EXPECT_FALSE(resolve_settings_location(dir.file("tamrk.inf").c_str(), where,
                                           NameLookup::or_case_variant));
    EXPECT_TRUE(where.unsafe_link);
    EXPECT_EQ(where.refused_link, link);
}

// The default name itself a link: judged and followed like any other, not taken as the
// final name because the name as given is there.
TEST_F(PathWalk, LinkAtTheDefaultNameIsJudgedAndFollowed) {
    write_bytes(dir.file("secret"), old_bytes);
    const std::string link = dir.file("tamrk.inf");
    ASSERT_EQ(symlink("secret", link.c_str()), 0);
    SettingsLocation mine;
    ASSERT_TRUE(resolve_settings_location(link.c_str(), mine, NameLookup::or_case_variant));
    EXPECT_EQ(mine.name, "secret");
    EXPECT_FALSE(mine.unsafe_link);
    release_settings_location(mine);
    ASSERT_EQ(unlink(link.c_str()), 0);
    if (geteuid() != 0) GTEST_SKIP() << "needs root and a link owned by another user";
    ASSERT_EQ(chmod(dir.path.c_str(), 01777), 0);
    const ChildOutcome made = run_unprivileged([&] { return symlink("secret", link.c_str()); });
    ASSERT_EQ(made.result, 0) << strerror(made.error);
    SettingsLocation where;
    EXPECT_FALSE(resolve_settings_location(link.c_str(), where, NameLookup::or_case_variant));
    EXPECT_TRUE(where.unsafe_link);
    EXPECT_EQ(where.refused_link, link);
}

// A save that would make the default name finds, under the writers' lock, one in another
// case made since the load: nothing is made beside it.
TEST_F(PathWalk, NewFileIsNotMadeBesideOneInAnotherCaseMadeMeanwhile) {
    const ChildOutcome run = run_in_child(
        [&] {
            if (chdir(dir.path.c_str()) != 0) return 1;
            name_settings_file("");
            load_settings();
            if (load_outcome != LoadOutcome::no_file) return 2;
            write_bytes(dir.file("TAMRK.INF"), old_bytes);
            DiskState now;
            if (save_unless_changed(now) != SwapResult::failed) return 3;
            return save_failure == SaveFailure::case_variant ? 0 : 4;
        },
        false);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(settings_names(dir), std::vector<std::string>{"TAMRK.INF"});
    EXPECT_EQ(read_bytes(dir.file("TAMRK.INF")), old_bytes);
}

// Texts read by name take the same walk; a file this process holds open, named on the proc
// file system (/dev/stdin), is opened as the system resolves it.
TEST_F(PathWalk, ReadingByNameTakesTheWalk) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root and a link owned by another user";
    write_bytes(dir.file("text"), Bytes{'x', '\n'});
    ASSERT_EQ(chmod(dir.path.c_str(), 01777), 0);
    const std::string link = dir.file("planted");
    const ChildOutcome made = run_unprivileged([&] { return symlink("text", link.c_str()); });
    ASSERT_EQ(made.result, 0) << strerror(made.error);
    SettingsLocation where;
    EXPECT_EQ(open_for_reading(link.c_str(), where, O_RDONLY), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(where.refused_link, link);

    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    ASSERT_EQ(write(channel[1], "ok", 2), 2);
    const std::string by_proc = "/dev/fd/" + std::to_string(channel[0]);
    const int fd = open_for_reading(by_proc.c_str(), where, O_RDONLY);
    ASSERT_GE(fd, 0) << strerror(errno);
    char got[2] = {};
    EXPECT_EQ(read(fd, got, 2), 2);
    EXPECT_EQ(std::string(got, 2), "ok");
    close(fd);
    close(channel[0]);
    close(channel[1]);
}

} // namespace
