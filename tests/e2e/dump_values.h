// The values of a `tamrkcfg dump` by key: each "key = value" line's first word after the
// sign, blank lines and comments left out.
#pragma once
#include <map>
#include <sstream>
#include <string>

inline std::map<std::string, std::string> dump_values(const std::string& dump) {
    std::map<std::string, std::string> values;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find(" = ");
        if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
        const std::string key = line.substr(0, line.find(' '));
        const size_t start = line.find_first_not_of(' ', equals + 2);
        values[key] = line.substr(start, line.find(' ', start) - start);
    }
    return values;
}
