// The build date shown in the about box: "Mmm dd yyyy", 11 characters, single blanks.
#pragma once

struct BuildDate {
    char text[12];
};

// The compiler's __DATE__ pads a day below 10 with a blank ("Dec  2 2026"); the about box
// shows it with a leading zero instead ("Dec 02 2026"), so that month, day and year are
// always separated by exactly one blank and the text stays 11 characters long.
constexpr BuildDate make_build_date(const char* compiler_date) {
    BuildDate date{};
    for (int i = 0; i < 11 && compiler_date[i]; ++i) date.text[i] = compiler_date[i];
    if (date.text[4] == ' ') date.text[4] = '0';
    date.text[11] = '\0';
    return date;
}

// The day the build is stamped with, in __DATE__'s form: the build system's
// TAMSETUP_BUILD_DATE (from SOURCE_DATE_EPOCH, for a reproducible build) when it gives one.
#ifdef TAMSETUP_BUILD_DATE
#define BUILD_DATE_TEXT TAMSETUP_BUILD_DATE
#else
#define BUILD_DATE_TEXT __DATE__
#endif

// The date of this build, filled from BUILD_DATE_TEXT where the about box is defined.
extern BuildDate build_date;
