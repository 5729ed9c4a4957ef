// Tests of file names over 63 characters need settings_name and settings_path sized to the
// system's path limit; while they hold 63 characters such a test is skipped, saying why.
#pragma once
#include "settings/working_vars.h"

#include <climits>
#include <gtest/gtest.h>

#define SKIP_UNLESS_NAMES_HOLD_THE_PATH_LIMIT()                                                    \
    if (sizeof settings_name < PATH_MAX || sizeof settings_path < PATH_MAX)                        \
    GTEST_SKIP() << "settings_name and settings_path hold " << sizeof settings_name - 1 << " and " \
                 << sizeof settings_path - 1                                                       \
                 << " characters; names over 63 are used whole once both are sized to the "        \
                    "path limit (PATH_MAX, "                                                       \
                 << PATH_MAX << " bytes)"
