// The tidying of a typed path: blanks stripped at both ends and each word capitalised, as
// the line editor stores a path field and as `tamrkcfg set` stores a bare path.
#include "settings/typed_path.h"

char* normalize_name(char* text) {
    if (!text) return text;
    while (*text == ' ') ++text;
    bool in_word = false;
    char* end = text; // just after the last non-blank character
    for (char* p = text; *p; ++p) {
        const char c = *p;
        if (in_word && c >= 'A' && c <= 'Z') *p = char(c - 'A' + 'a');
        if (!in_word && c >= 'a' && c <= 'z') *p = char(c - 'a' + 'A');
        in_word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (c != ' ') end = p + 1;
    }
    *end = 0;
    return text;
}

std::string tidy_typed_path(std::string_view text) {
    // A zero byte would end the path early; a typed path holds none (%00 is refused).
    std::string path(text);
    return normalize_name(path.data());
}
