// SPDX-License-Identifier: MIT
// A hot-plug benchmark's figures: named series of milliseconds, one figure per cycle, each
// printed on one line with its median and worst, in the order the series were first named.
#pragma once

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

class Figures {
public:
    // A cycle's figure for `what`; none, where the cycle has none (the series keeps its place).
    void Add(const std::string& what, std::optional<double> ms) {
        auto series = std::find_if(m_series.begin(), m_series.end(),
                                   [&](const auto& s) { return s.first == what; });
        if (series == m_series.end()) series = m_series.insert(series, {what, {}});
        if (ms) series->second.push_back(*ms);
    }

    std::size_t Count(const std::string& what) const {
        for (const auto& [name, values] : m_series)
            if (name == what) return values.size();
        return 0;
    }

    // "BENCH <bench> <what>  median … ms  worst … ms  (every cycle's figure)"; a series with no
    // figure is left out.
    void Print(const char* bench) const {
        for (const auto& [what, v] : m_series) {
            if (v.empty()) continue;
            std::printf("BENCH %s %-50s median %7.1f ms  worst %7.1f ms  (", bench, what.c_str(),
                        Median(v), *std::max_element(v.begin(), v.end()));
            for (std::size_t i = 0; i < v.size(); ++i)
                std::printf("%s%.1f", i ? " " : "", v[i]);
            std::printf(")\n");
        }
        std::fflush(stdout);
    }

private:
    std::vector<std::pair<std::string, std::vector<double>>> m_series;
};

} // namespace bench
