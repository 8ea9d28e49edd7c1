// tessera_bench's entry point: Google Benchmark's own, then the table's figures appended as CSV
// rows to $TESSERA_BENCH_FIGURES (scripts/bench runs the groups as separate processes and joins
// their rows into summary.csv). Two extra commands serve that script:
//   tessera_bench --table-models          the models the table runs on
//   tessera_bench --print-summary FILE    a summary CSV as an aligned table
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "Figures.h"
#include "TableModels.h"

namespace {

// CSV field: quoted when it holds a comma or a quote.
std::string Field(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

void WriteFigures(const char* path) {
  FILE* f = std::fopen(path, "a");
  if (!f) {
    std::fprintf(stderr, "tessera_bench: cannot append to %s\n", path);
    return;
  }
  for (const bench::Figure& figure : bench::Figures()) {
    const bool judged = figure.goal != bench::Goal::None;
    // A figure without a reference has neither a ratio nor a goal.
    char reference[32] = "", ratio[32] = "";
    if (std::isfinite(figure.reference)) {
      std::snprintf(reference, sizeof reference, "%.6g", figure.reference);
      std::snprintf(ratio, sizeof ratio, "%.4g", figure.ratio);
    }
    std::fprintf(f, "%s,%.6g,%s,%s,%s,%s,%s,%s\n", Field(figure.name).c_str(), figure.value, reference, ratio,
                 Field(bench::GoalText(figure)).c_str(),
                 judged ? (bench::Met(figure) ? "yes" : "no") : "", Field(figure.unit).c_str(),
                 Field(figure.note).c_str());
  }
  std::fclose(f);
}

// Google Benchmark's rows as CSV with one header for every benchmark: its own CSV writer needs
// the same counters in every row, which benchmarks with counters of their own do not have.
class CsvRowsReporter final : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override {
    GetOutputStream() << "name,iterations,real_time,cpu_time,time_unit,label,error,counters\n";
    return true;
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    std::ostream& out = GetOutputStream();
    for (const Run& run : runs) {
      std::string counters;
      for (const auto& [name, counter] : run.counters) {
        char value[64];
        std::snprintf(value, sizeof value, "%.6g", counter.value);
        counters += (counters.empty() ? "" : ";") + name + "=" + value;
      }
      char times[96];
      std::snprintf(times, sizeof times, "%lld,%.6g,%.6g", static_cast<long long>(run.iterations),
                    run.GetAdjustedRealTime(), run.GetAdjustedCPUTime());
      out << Field(run.benchmark_name()) << "," << times << "," << benchmark::GetTimeUnitString(run.time_unit)
          << "," << Field(run.report_label) << "," << Field(run.error_occurred ? run.error_message : "") << ","
          << Field(counters) << "\n";
    }
  }
};

// The fields of one CSV line (quotes as Field writes them).
std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// Prints a summary CSV as an aligned table: figure, value, reference, ratio, goal, met.
int PrintSummary(const char* path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "tessera_bench: cannot read %s\n", path);
    return 1;
  }
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) {
      auto fields = SplitCsv(line);
      fields.resize(8);
      if (!rows.empty() && !fields[6].empty()) {  // units beside the numbers
        if (!fields[1].empty()) fields[1] += " " + fields[6];
        if (!fields[2].empty()) fields[2] += " " + fields[6];
      }
      fields.resize(6);
      rows.push_back(std::move(fields));
    }
  std::vector<size_t> width(6, 0);
  for (const auto& r : rows)
    for (size_t i = 0; i < r.size(); ++i) width[i] = std::max(width[i], r[i].size());
  for (const auto& r : rows) {
    std::string line;
    for (size_t i = 0; i < r.size(); ++i) {
      std::string cell = r[i];
      // Numbers right-aligned, words left-aligned.
      const bool number = i >= 1 && i <= 3;
      const std::string pad(width[i] - cell.size(), ' ');
      line += number ? pad + cell : cell + pad;
      if (i + 1 < r.size()) line += "  ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::printf("%s\n", line.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The models the table runs on, one "index label cubes" line each (for scripts/bench).
  if (argc == 2 && std::string(argv[1]) == "--table-models") {
    const auto& models = bench::TableModels();
    for (size_t i = 0; i < models.size(); ++i)
      std::printf("%zu\t%s\t%d\n", i, models[i].label.c_str(), models[i].cubes);
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--print-summary") return PrintSummary(argv[2]);
  // With --benchmark_out=FILE the rows go there as CSV (--benchmark_out_format is not needed).
  bool toFile = false;
  for (int i = 1; i < argc; ++i) toFile = toFile || std::string(argv[i]).rfind("--benchmark_out=", 0) == 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CsvRowsReporter csv;
  if (toFile)
    benchmark::RunSpecifiedBenchmarks(nullptr, &csv);
  else
    benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (const char* path = std::getenv("TESSERA_BENCH_FIGURES"); path && *path) WriteFigures(path);
  return 0;
}
