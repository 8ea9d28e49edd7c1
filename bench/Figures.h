// The benchmark table: figures that compare a measured value with a reference measured in the
// same run, each with its goal. Benchmarks report them here; main.cpp writes them as CSV rows
// (TESSERA_BENCH_FIGURES) and machine notes (TESSERA_BENCH_NOTES) when the run ends.
// Does not measure anything itself, and does not judge figures that have no goal.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench {

enum class Goal { None, AtMost, AtLeast };

struct Figure {
  std::string name;       // "painting: drag frame CPU, 50 000 cubes / 1 000"
  double value = 0;       // what was measured
  double reference = 0;   // what it is compared with, same run
  std::string unit;       // of value and reference: "ms", "rays/s", "B/cube"
  Goal goal = Goal::None;
  double target = 0;      // the goal's bound on the ratio value / reference
  std::string note;       // how to read it, in a few words
  // value / reference unless the benchmark sets it (some figures are read the other way round).
  double ratio = -1;
};

// Records the figure for the table and shows its ratio and its parts as counters.
void Report(benchmark::State& state, Figure figure);
// A line about the machine or the run ("renderer: ...").
void Note(const std::string& key, const std::string& value);

// CPU seconds this thread has used: the measure for single-threaded work on a busy machine.
double ThreadSeconds();
// Wall seconds from a steady clock.
double WallSeconds();

[[nodiscard]] const std::vector<Figure>& Figures();
[[nodiscard]] bool Met(const Figure& figure);
[[nodiscard]] std::string GoalText(const Figure& figure);

// The source tree's assets folder (TESSERA_ASSETS_DIR overrides).
[[nodiscard]] std::string ShippedAssets();

}  // namespace bench
