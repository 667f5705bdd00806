#pragma once

// A console reporter that remembers every run's real time per iteration and, after the runs, prints
// how many times one benchmark takes another (the stage against its anchor, measured in the same run),
// next to the goal for that ratio. Header-only, shared by the benchmark folders that print goals.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace QelmarkBench
{
struct FRatioGoal
{
    std::string Slower;   // benchmark name prefix (up to the first '/', or the full name given)
    std::string Faster;   // the anchor
    double MostTimes;     // the goal: Slower within this many times Faster
};

class FRatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit FRatioReporter(std::vector<FRatioGoal> InGoals) : Goals(std::move(InGoals)) {}

    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const Run& R : Runs)
        {
            if (R.iterations > 0) Seconds[R.benchmark_name()] = R.real_accumulated_time / double(R.iterations);
        }
        ConsoleReporter::ReportRuns(Runs);
    }

    void PrintRatios() const
    {
        for (const FRatioGoal& Goal : Goals)
        {
            const double A = Find(Goal.Slower), B = Find(Goal.Faster);
            if (A <= 0.0 || B <= 0.0) continue;
            std::printf("%-28s takes %6.2f x %-22s (goal %.1f x: %s)\n", Goal.Slower.c_str(), A / B, Goal.Faster.c_str(), Goal.MostTimes,
                        A / B <= Goal.MostTimes ? "met" : "not met");
        }
    }

private:
    double Find(const std::string& Prefix) const
    {
        for (const auto& [Name, Value] : Seconds)
        {
            if (Name == Prefix || Name.rfind(Prefix + "/", 0) == 0) return Value;
        }
        return 0.0;
    }

    std::vector<FRatioGoal> Goals;
    std::map<std::string, double> Seconds;
};

/** The main of a benchmark executable that prints the goals' ratios after its runs. */
inline int RunWithRatios(int Argc, char** Argv, std::vector<FRatioGoal> Goals)
{
    benchmark::Initialize(&Argc, Argv);
    FRatioReporter Reporter(std::move(Goals));
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    Reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
} // namespace QelmarkBench
