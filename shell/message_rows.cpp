// Making the rows of message windows that name files and reasons: padding, cutting and
// keeping them free of stray markup.
#include "shell/message_rows.h"

#include <cstring>
#include <locale.h>

std::string padded_row(const std::string& text, int cells) {
    int visible = 0;
    for (const char c : text)
        if (c != '~' && c != '&') ++visible;
    return visible < cells ? text + std::string(size_t(cells - visible), ' ') : text;
}

std::string plain_text(const std::string& text, int cells) {
    std::string plain;
    for (const char c : text) {
        if (int(plain.size()) == cells) break;
        const unsigned char ch = static_cast<unsigned char>(c);
        plain += (ch == '~' || ch == '&' || ch < 32 || ch > 126) ? '?' : c;
    }
    return plain;
}

std::string name_tail(const std::string& name, int cells) {
    if (int(name.size()) <= cells) return name;
    const std::string ellipsis = "...";
    if (cells < int(ellipsis.size())) return ellipsis.substr(0, size_t(cells < 0 ? 0 : cells));
    return ellipsis + name.substr(name.size() - (size_t(cells) - ellipsis.size()));
}

std::string name_in_cells(const std::string& name, int cells) {
    // plain_text changes bytes one for one, so the "..." stays and the cut is the same.
    return plain_text(name_tail(name, cells), cells);
}

std::string reason_text(int error) {
    const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    std::string reason = c_locale ? strerror_l(error, c_locale) : std::strerror(error);
    if (c_locale) freelocale(c_locale);
    return plain_text(reason, 200);
}
