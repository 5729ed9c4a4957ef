// A file's whole contents as bytes, read and written, for the end-to-end tests that give a
// program its files and look at what it left.
#pragma once
#include <fstream>
#include <iterator>
#include <string>

// The file's bytes; empty when it can't be read.
inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Makes path hold exactly bytes.
inline void spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
