// The companion's figures beside git config, for the benchmark's table.
#pragma once
#include <string>

// rounds of tamrkcfg get and set, each beside its git config twin, in the scratch folder
// dir (made and removed by the caller).
void run_companion(int rounds, const std::string& dir);
