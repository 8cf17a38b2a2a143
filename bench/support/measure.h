// measure.h: clocks, order statistics, resident memory and timed child processes for the
// comparison suite.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace veltra::bench {

inline double NowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The q-quantile (0 to 1) of values, by the nearest rank; 0 for none.
double Quantile(std::vector<double> values, double q);
double Median(const std::vector<double>& values);
double Min(const std::vector<double>& values);

// Resident memory of this process now, and its peak since start or the last ResetPeakRss,
// in bytes (from /proc/self).
int64_t ResidentBytes();
int64_t PeakResidentBytes();
void ResetPeakRss();

// Runs program with args (argv[0] is program) and waits for it; its standard output is
// collected into *output when given, else discarded; standard error goes where ours goes.
// Returns the wall time in seconds from the start to its exit, or a negative number when it
// could not run or did not exit with status 0.
double RunProcess(const std::vector<std::string>& args, std::string* output = nullptr);

// The path of the running program.
std::string SelfPath();

}  // namespace veltra::bench
