// The benchmarks of one program run as usual, then one table of pairs: for each, the
// engine's time, its peer's time from the same run and the ratio of the two, so that a
// figure reads without arithmetic. A pair whose runs were filtered out or failed is left
// out of the table.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

struct BenchPair {
    std::string what;    // the row's name in the table
    std::string engine;  // benchmark names as the console table shows them
    std::string peer;
};

class BenchPairReporter : public benchmark::ConsoleReporter {
public:
    BenchPairReporter() : ConsoleReporter(OO_Tabular) {}
    // With repetitions, the median of the runs stands for the benchmark.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Iteration && !medians_.count(r.run_name.str())) ns_[r.run_name.str()] = nsOf(r);
            if (median) {
                ns_[r.run_name.str()] = nsOf(r);
                medians_.insert(r.run_name.str());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printPairs(const std::vector<BenchPair>& pairs) const {
        bool header = false;
        for (const BenchPair& p : pairs) {
            const auto e = ns_.find(p.engine), q = ns_.find(p.peer);
            if (e == ns_.end() || q == ns_.end() || q->second <= 0) continue;
            if (!header) {
                std::printf("\n%-44s %12s %12s %8s\n", "engine / peer", "engine", "peer", "ratio");
                header = true;
            }
            std::printf("%-44s %12s %12s %8.2f\n", p.what.c_str(), time(e->second).c_str(), time(q->second).c_str(),
                        e->second / q->second);
        }
        std::fflush(stdout);
    }

private:
    static double nsOf(const Run& r) {
        return r.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
    static std::string time(double ns) {
        char b[32];
        if (ns < 1e3) std::snprintf(b, sizeof b, "%.1f ns", ns);
        else if (ns < 1e6) std::snprintf(b, sizeof b, "%.1f us", ns / 1e3);
        else std::snprintf(b, sizeof b, "%.2f ms", ns / 1e6);
        return b;
    }
    std::map<std::string, double> ns_;  // real time per iteration by benchmark name
    std::set<std::string> medians_;     // the names whose time is a median
};

// main() of a benchmark program with pairs.
inline int BENCHmain(int argc, char** argv, const std::vector<BenchPair>& pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BenchPairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printPairs(pairs);
    benchmark::Shutdown();
    return 0;
}
