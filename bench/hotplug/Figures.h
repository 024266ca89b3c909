// SPDX-License-Identifier: MIT
// A hot-plug benchmark's figures: each a list of milliseconds, one per cycle, printed on one
// line with its median and worst.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// "BENCH <bench> <what>  median … ms  worst … ms  (every cycle's figure)"
inline void PrintFigure(const char* bench, const char* what, const std::vector<double>& v) {
    const double worst = v.empty() ? 0 : *std::max_element(v.begin(), v.end());
    std::printf("BENCH %s %-45s median %7.1f ms  worst %7.1f ms  (", bench, what, Median(v), worst);
    for (std::size_t i = 0; i < v.size(); ++i)
        std::printf("%s%.1f", i ? " " : "", v[i]);
    std::printf(")\n");
    std::fflush(stdout);
}

} // namespace bench
