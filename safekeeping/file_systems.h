// The file systems a file's safety depends on, as statfs names them, and statfs itself from
// wherever the system declares it.
#pragma once

// statfs: in sys/vfs.h on Linux, in sys/mount.h on the BSDs and macOS.
#if __has_include(<sys/vfs.h>)
#include <sys/vfs.h>
#else
#include <sys/mount.h>
#endif

// The magic numbers statfs gives for the proc and sys file systems: their files claim a
// size they don't hold, and some of them wait or take what they hand out.
constexpr long PROC_FILE_SYSTEM = 0x9fa0;
constexpr long SYS_FILE_SYSTEM = 0x62656572;
