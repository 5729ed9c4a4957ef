// The benchmark's table of figures and their targets.
#include "figures.h"

#include <algorithm>
#include <cstdio>

namespace {
// Entries keep the order of their first use and are not removed or reordered, so an index here
// also fits printed_counts.
std::vector<Figure> figures;
std::vector<std::string> notes;
std::vector<size_t> printed_counts; // per figure, the values print_new_figures has shown
} // namespace

double ms_since(BenchClock::time_point start) {
    return std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
}

// The reference points into a vector, so a later call that adds a figure can invalidate it; push
// the value at once. For a name already present, the unit, target and met passed are ignored.
Figure& figure(const std::string& name, const std::string& unit, const std::string& target,
               bool (*met)(double)) {
    for (Figure& f : figures)
        if (f.name == name) return f;
    figures.push_back({name, unit, {}, target, met});
    return figures.back();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    // An even count takes the mean of the two middle values: 1, 2, 4, 9 gives 3.
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    // Rounds to the nearest rank without interpolating: 200 values at p = 99 give 197.51, so index
    // 197, the third largest. The empty check must come first, since size() - 1 would wrap.
    size_t index = size_t(p / 100.0 * double(v.size() - 1) + 0.5);
    return v[std::min(index, v.size() - 1)];
}

bool has_figure(const std::string& name) {
    // An entry can exist before it holds a value, so the name alone is not enough.
    for (const Figure& f : figures)
        if (f.name == name && !f.values.empty()) return true;
    return false;
}

double median_of(const std::string& name) {
    for (const Figure& f : figures)
        if (f.name == name) return median(f.values);
    return 0;
}

void add_note(const std::string& line) {
    notes.push_back(line);
}

void print_new_figures() {
    // Figures added since the last call start at zero shown.
    printed_counts.resize(figures.size(), 0);
    for (size_t i = 0; i < figures.size(); ++i) {
        const Figure& f = figures[i];
        if (f.values.size() == printed_counts[i]) continue;
        printed_counts[i] = f.values.size();
        std::printf("  %-56s %10.3f %-8s (median of %zu)\n", f.name.c_str(), median(f.values),
                    f.unit.c_str(), f.values.size());
    }
    std::fflush(stdout);
}

bool print_table() {
    std::printf("\n");
    std::printf("%-56s %10s %10s %10s  %-8s %-8s %s\n", "figure", "min", "median", "max", "unit",
                "target", "met");
    bool all_met = true;
    for (const Figure& f : figures) {
        // With no values, min_element would return end(), which must not be dereferenced.
        if (f.values.empty()) continue;
        double low = *std::min_element(f.values.begin(), f.values.end());
        double high = *std::max_element(f.values.begin(), f.values.end());
        const char* met = "";
        // A figure without a test leaves the column blank and cannot change the result.
        if (f.met) {
            bool ok = f.met(median(f.values));
            all_met = all_met && ok;
            met = ok ? "yes" : "NO";
        }
        std::printf("%-56s %10.3f %10.3f %10.3f  %-8s %-8s %s\n", f.name.c_str(), low,
                    median(f.values), high, f.unit.c_str(), f.target.c_str(), met);
    }
    if (!notes.empty()) std::printf("\n");
    for (const std::string& line : notes) std::printf("%s\n", line.c_str());
    std::printf("\n%s\n",
                all_met ? "every target met"
                        : "some targets missed (a target is judged on the median of the runs)");
    return all_met;
}
