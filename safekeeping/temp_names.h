// Names of the temporary files a save writes beside the settings file, and the clearing
// of those that a killed save left behind.
#pragma once
#include <ctime>
#include <string>
#include <sys/types.h>

// A temporary leftover older than this is stale whoever wrote it.
constexpr time_t STALE_TEMP_SECONDS = 10 * 60;

// A fresh name for a temporary of target in the same directory:
// ".NAME.tmp-HOST-PID-RANDOM", naming the host and the process that writes it.
std::string temp_name_for(const std::string& target);

// Whether entry is a temporary name of target; fills in its writer's host and process.
bool parse_temp_name(const std::string& entry, const std::string& target, std::string& host,
                     pid_t& pid);

// Removes the temporaries of target in the directory whose writer no longer runs on this
// host, or that are older than STALE_TEMP_SECONDS. Nothing else is touched.
void remove_stale_temps(int dir_fd, const std::string& target);
