// edit: the text form in the user's own editor, checked on save; a text with errors is
// offered again, each error above its line, when the person at the terminal asks for it,
// and given up (kept in a file, status 2) when it comes back unchanged or nobody is there.
#include "settings/settings_text.h"
#include "settings/typed_path.h"
#include "tamrkcfg/code_page.h"
#include "tamrkcfg/commands.h"
#include "tamrkcfg/disk_changes.h"
#include "tamrkcfg/options.h"
#include "tamrkcfg/tool.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char ERROR_MARK[] = "# error: ";
constexpr char ERROR_HINT[] =
    "# Mend each line below its \"# error:\" comment, or empty the file to write nothing.";

// As git does: through the shell, so that an editor given with arguments works, and,
// as git does too, straight when the name holds nothing the shell would read, so that no
// shell stands between this program and the editor. While the editor runs, a Ctrl-C (or
// Ctrl-\) typed into it reaches this program too (one process group at the terminal);
// the editor decides what the key means, so both are ignored here until it ends, else
// the text saved after it would be written by no one.
int run_editor(const std::string& file) {
    const char* editor = std::getenv("VISUAL");
    if (!editor || !*editor) editor = std::getenv("EDITOR");
    if (!editor || !*editor) editor = "vi";
    const bool plain = editor[std::strcspn(editor, "|&;<>()$`\\\"' \t\n*?[#~=%")] == '\0';
    const std::string script = std::string(editor) + " \"$@\"";
    std::fflush(stdout);
    struct sigaction ignore = {};
    struct sigaction old_int = {};
    struct sigaction old_quit = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    const pid_t child = fork();
    if (child == 0) {
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        if (plain)
            execlp(editor, editor, file.c_str(), static_cast<char*>(nullptr));
        else
            execl("/bin/sh", "sh", "-c", script.c_str(), editor, file.c_str(),
                  static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    int waited = child;
    if (child > 0)
        while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
        }
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    if (child < 0 || waited < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The text without the comments an earlier round put into it: the hint on its first line
// and each error above its line.
std::string without_errors(const std::string& text) {
    std::string kept;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + start, next - start);
        if (!line.starts_with(ERROR_MARK) && !line.starts_with(ERROR_HINT)) kept += line;
        start = next;
    }
    return kept;
}

// The text with each error as a comment directly above the line it is about, and the hint
// first; line numbers, the errors' own and those they name, count the lines as shown.
std::string with_errors(const std::string& text, const std::vector<TextError>& errors) {
    // Where a line of text stands once the hint and the comments are in.
    const auto shown = [&](int line) {
        int before = 1;
        for (const TextError& e : errors) before += e.line <= line;
        return line + before;
    };
    std::string out = std::string(ERROR_HINT) + "\n";
    int number = 0;
    size_t start = 0;
    size_t next_error = 0;
    while (start < text.size() || next_error < errors.size()) {
        ++number;
        for (; next_error < errors.size() && errors[next_error].line == number; ++next_error) {
            const TextError& e = errors[next_error];
            std::string message = e.message;
            if (e.earlier_line) {
                const std::string named = "line " + std::to_string(e.earlier_line);
                const size_t at = message.find(named);
                if (at != std::string::npos)
                    message.replace(at, named.size(),
                                    "line " + std::to_string(shown(e.earlier_line)));
            }
            out += std::string(ERROR_MARK) + "line " + std::to_string(shown(number)) + ": " +
                   (e.key.empty() ? "" : e.key + ": ") + message + "\n";
        }
        if (start >= text.size()) break;
        const size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        out.append(text, start, next - start);
        if (end == std::string::npos) out += "\n";
        start = next;
    }
    return out;
}

// Asks on the terminal whether to open the editor again: only when a person is there to
// answer (standard input and standard error both terminals). Enter or y: yes.
bool ask_edit_again() {
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) return false;
    std::fputs("Edit again? [Y/n] ", stderr);
    std::fflush(stderr);
    char answer[64];
    if (!std::fgets(answer, sizeof answer, stdin)) {
        std::fputs("\n", stderr);
        return false;
    }
    const char first = answer[std::strspn(answer, " \t")];
    return first == '\n' || first == '\0' || first == 'y' || first == 'Y';
}

bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

bool write_text_file(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

// The user's text outlives a write that can't go ahead: its name on standard error.
void keep_text(const std::string& text) {
    const char* dir = std::getenv("TMPDIR");
    std::string kept = std::string(dir && *dir ? dir : "/tmp") + "/tamrkcfg-kept-XXXXXX.txt";
    const int fd = mkstemps(kept.data(), 4);
    if (fd < 0) return;
    close(fd);
    if (write_text_file(kept, text))
        std::fprintf(stderr, "tamrkcfg: your text is kept in %s\n", kept.c_str());
}

} // namespace

int edit_command(int argc, char** argv) {
    WriteFlags flags;
    std::vector<char*> rest;
    if (int status = parse_options(argc, argv, flags.for_command(false), rest); status >= 0)
        return status;
    if (!rest.empty()) return usage_error("edit", "takes no arguments");
    if (std::strcmp(settings_file_name, "-") == 0)
        return usage_error("edit", "needs a file, not standard input");
    FieldValues old;
    int status = EXIT_SAME;
    if (!open_target(CHANGE_TARGET, flags.options, old, status)) return status;

    const std::string original = write_text(old);
    const char* dir = std::getenv("TMPDIR");
    std::string scratch = std::string(dir && *dir ? dir : "/tmp") + "/tamrkcfg-XXXXXX.txt";
    const int fd = mkstemps(scratch.data(), 4);
    if (fd < 0)
        return trouble("edit", std::string("can't make a scratch file: ") + std::strerror(errno));
    close(fd);
    std::string text = original;
    std::string shown = original; // the text as it was last put before the user
    bool after_errors = false;
    FieldValues values;
    for (;;) {
        if (!write_text_file(scratch, shown)) {
            unlink(scratch.c_str());
            return trouble(scratch, std::strerror(errno));
        }
        const int result = run_editor(scratch);
        std::string error;
        std::string back;
        const bool read = result == 0 && read_whole(scratch.c_str(), back, error);
        if (result != 0) {
            unlink(scratch.c_str());
            return trouble("edit", "the editor failed (status " + std::to_string(result) +
                                       "); nothing written");
        }
        if (!read) {
            unlink(scratch.c_str());
            return trouble(scratch, error);
        }
        // Given back as it was shown after errors: the user gives up, as with crontab -e.
        const bool given_up = after_errors && back == shown;
        text = without_errors(back);
        if (blank(text) || text == original) {
            unlink(scratch.c_str());
            std::fprintf(stderr, "tamrkcfg: %s: nothing written\n", settings_file_name);
            return EXIT_SAME;
        }
        values = old;
        std::vector<bool> given;
        const std::vector<TextError> errors = read_text_in_code_page(text, values, given);
        if (errors.empty()) break;
        shown = with_errors(text, errors);
        report_text_errors(settings_file_name, errors);
        // A text with errors goes back to the editor only when a person says so.
        if (given_up || !ask_edit_again()) {
            unlink(scratch.c_str());
            std::fprintf(stderr, "tamrkcfg: %s: nothing written\n", settings_file_name);
            keep_text(shown);
            return EXIT_TROUBLE;
        }
        after_errors = true;
    }
    unlink(scratch.c_str());
    // A path the user changed is a typed one: it gets the editor's tidying.
    for (int i = 0; i < FIELD_COUNT; ++i)
        if (FIELDS[i].kind == FIELD_PATH && values[size_t(i)] != old[size_t(i)])
            values[size_t(i)] = tidy_typed_path(values[size_t(i)]);
    store_all_fields(values);
    // The file may have changed while the editor was open: compare (and merge) under the
    // lock, then write under the same lock. Whatever stops the write, the text the user
    // made is kept.
    if (!lock_loaded_directory(status)) {
        keep_text(text);
        return status;
    }
    if (const int settled = settle_change_for_edit(flags.options.force); settled != 0) {
        keep_text(text);
        return settled;
    }
    const int written = finish_write(flags.options);
    if (written == EXIT_TROUBLE || written == EXIT_CHANGED) keep_text(text);
    return written;
}
