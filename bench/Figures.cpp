/*
 * Collects benchmark figures in one process-wide table and provides the clocks and paths the
 * benchmarks need. Report completes a figure's ratio, publishes it as counters on the benchmark
 * state and stores it; Figures, Met and GoalText then serve whoever prints the table. The table
 * has no lock, so Report calls must not overlap.
 */
#include "Figures.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#ifndef TESSERA_BENCH_SOURCE_ROOT
#define TESSERA_BENCH_SOURCE_ROOT "."
#endif

namespace bench {
namespace {

std::vector<Figure>& Table() {
  static std::vector<Figure> figures;
  return figures;
}

}  // namespace

void Report(benchmark::State& state, Figure figure) {
  // A negative ratio means the caller set none: value 3 against reference 2 gives 1.5. A zero
  // reference gives 0 instead of a division by zero.
  if (figure.ratio < 0) figure.ratio = figure.reference != 0 ? figure.value / figure.reference : 0;
  if (!std::isfinite(figure.reference)) figure.ratio = 0;
  state.counters["value"] = figure.value;
  if (std::isfinite(figure.reference)) {
    state.counters["reference"] = figure.reference;
    state.counters["ratio"] = figure.ratio;
  }
  if (figure.goal != Goal::None) state.counters["goal_met"] = Met(figure) ? 1 : 0;
  state.SetLabel(figure.name);
  // A benchmark may run its body more than once; the last run's figure stands.
  for (auto& f : Table())
    if (f.name == figure.name) {
      // The figure is moved away here, so the counters and label have to be set before this loop.
      f = std::move(figure);
      return;
    }
  Table().push_back(std::move(figure));
}

void Note(const std::string& key, const std::string& value) {
  const char* path = std::getenv("TESSERA_BENCH_NOTES");
  if (!path || !*path) return;
  // Append mode lets notes from successive calls accumulate.
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s: %s\n", key.c_str(), value.c_str());
    std::fclose(f);
  }
}

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const std::vector<Figure>& Figures() { return Table(); }

bool Met(const Figure& figure) {
  // A ratio that is not finite fails, even for a figure without a goal.
  if (!std::isfinite(figure.ratio)) return false;
  switch (figure.goal) {
    case Goal::AtMost: return figure.ratio <= figure.target;
    case Goal::AtLeast: return figure.ratio >= figure.target;
    case Goal::None: break;
  }
  return true;
}

std::string GoalText(const Figure& figure) {
  if (figure.goal == Goal::None) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%s %g", figure.goal == Goal::AtMost ? "<=" : ">=", figure.target);
  return text;
}

std::string ShippedAssets() {
  if (const char* env = std::getenv("TESSERA_ASSETS_DIR"); env && *env) return env;
  return std::string(TESSERA_BENCH_SOURCE_ROOT) + "/assets";
}

}  // namespace bench
