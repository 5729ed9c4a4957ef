// The benchmark's figures: named series of measurements, each with an optional target that
// its median must meet, printed as one table.
#pragma once
#include <chrono>
#include <string>
#include <vector>

using BenchClock = std::chrono::steady_clock;

double ms_since(BenchClock::time_point start);

struct Figure {
    std::string name;
    std::string unit;
    std::vector<double> values;
    std::string target; // empty: no target
    bool (*met)(double median) = nullptr;
};

// The figure of that name, made on first use with its unit and target.
Figure& figure(const std::string& name, const std::string& unit, const std::string& target = "",
               bool (*met)(double) = nullptr);
double median(std::vector<double> v);
double percentile(std::vector<double> v, double p);
// The median of a figure's values, 0 when it has none.
double median_of(const std::string& name);
bool has_figure(const std::string& name);
// Prints every figure with min, median, max and whether its target is met; false when
// one is missed.
bool print_table();
// A line of text printed after the table.
void add_note(const std::string& line);
// Prints, as soon as a part of the benchmark ends, each figure that part measured: its
// median so far and the number of values, so that a long run shows its figures as they
// come.
void print_new_figures();
