// What the benchmarks share: the best time of a few runs, peer tools run
// through the shell, and what makes their sample files.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

// BENCH_REPEAT when set, else Fallback.
inline int BenchRepeat(int fallback)
{
    const char* value = std::getenv("BENCH_REPEAT");
    return value ? std::atoi(value) : fallback;
}

// The shortest of at most Most runs of Work, in seconds; no run starts once
// Budget seconds have been spent (the first always does, unless Most is 0).
inline double BestOfRuns(const std::function<void()>& prepare, const std::function<void()>& work, int most,
                         double budget = std::numeric_limits<double>::infinity())
{
    double best = 1e30, spent = 0;
    for (int i = 0; i < most && (i == 0 || spent < budget); ++i) {
        if (prepare)
            prepare();
        const auto t0 = std::chrono::steady_clock::now();
        work();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, s);
        spent += s;
    }
    return best;
}

inline double BestOfRuns(const std::function<void()>& work, int most,
                         double budget = std::numeric_limits<double>::infinity())
{
    return BestOfRuns(nullptr, work, most, budget);
}

// Runs the command through the shell; the benchmark ends when it fails.
inline void Shell(const std::string& cmd)
{
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", cmd.c_str());
        std::exit(1);
    }
}

// The text as one shell word.
inline std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The same numbers for the same seed on every machine, for sample files.
struct TRandom {
    uint32_t X;
    uint32_t Next()
    {
        X = X * 1103515245u + 12345u;
        return X >> 8;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

// Writes Bytes to Path, making its folders first.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}
