// The benchmark table's figures for a player's own models (app/import), against their budgets:
//   import mesh  a textured 100 000-triangle mesh (a sphere, written as OBJ + MTL + PNG) imported
//                at the medium size: wall seconds against 3 s, and the process's peak memory
//                against 1 GB
//   import vox   a .vox of 256 cells a side (its SIZE chunk) holding a solid ball 200 across:
//                4.1 million voxels of which about 103 000 can be seen, the most a player's
//                import keeps is 140 000 (see docs/voxelizer.md); wall seconds against 1 s
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "Figures.h"
#include "app/import/ModelImport.h"
#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"

namespace {

using bench::Figure;
using bench::Goal;

// mkdtemp rewrites the trailing X's in place and creates the folder, so pattern holds the real
// path afterwards. On failure the result is an empty string, which Import checks before it touches
// any path.
std::string ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessera-bench-import.XXXXXX").string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// A UV sphere of about `triangles` triangles, its texture in four colour bands.
std::string WriteSphere(const std::string& folder, int triangles) {
  // A grid of n by n quads has 2n² triangles, so n is the root of half the count: 100 000 gives
  // 223 rings and 223 segments, 99 458 triangles.
  const int rings = static_cast<int>(std::sqrt(triangles / 2.0));
  const int segments = rings;
  engine::Image texture(4, 1, 4);
  const uint8_t colors[4][3] = {{220, 60, 60}, {60, 200, 80}, {60, 90, 220}, {230, 200, 60}};
  for (int i = 0; i < 4; ++i) texture.SetPixelBytes(i, 0, {colors[i][0], colors[i][1], colors[i][2], 255});
  (void)engine::SavePng(texture, folder + "/sphere.png");
  (void)engine::files::WriteText(folder + "/sphere.mtl", "newmtl skin\nmap_Kd sphere.png\n");
  std::string obj = "mtllib sphere.mtl\nusemtl skin\n";
  // Both loops include their upper end. The last column repeats the positions of the first but
  // carries u = 1 instead of 0, so the texture doesn't run backwards across the seam.
  for (int r = 0; r <= rings; ++r)
    for (int s = 0; s <= segments; ++s) {
      const double theta = M_PI * r / rings;
      const double phi = 2 * M_PI * s / segments;
      obj += "v " + std::to_string(std::sin(theta) * std::cos(phi)) + " " + std::to_string(std::cos(theta)) + " " +
             std::to_string(std::sin(theta) * std::sin(phi)) + "\n";
      // One vt is written for each v, in step, which lets the faces use the same index for both.
      obj += "vt " + std::to_string(static_cast<double>(s) / segments) + " 0.5\n";
    }
  // OBJ indices count from 1 and a row holds segments + 1 vertices: with 223 segments, at(1, 0) is
  // 225.
  const auto at = [&](int r, int s) { return std::to_string(r * (segments + 1) + s + 1); };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // The quad is split along a–c. In the first and last ring two of its corners meet at the
      // pole, so one of the two triangles there has no area.
      const std::string a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
      obj += "f " + a + "/" + a + " " + b + "/" + b + " " + c + "/" + c + "\n";
      obj += "f " + a + "/" + a + " " + c + "/" + c + " " + d + "/" + d + "\n";
    }
  (void)engine::files::WriteText(folder + "/sphere.obj", obj);
  return folder + "/sphere.obj";
}

// A solid ball `across` cells wide in the middle of a model `side` cells a side, in eight colour
// bands.
std::string WriteVoxBall(const std::string& folder, int side, int across) {
  std::vector<uint8_t> xyzi;
  uint32_t count = 0;
  const auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) xyzi.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  // Holds the place of the voxel count, which is known only after the loops and patched in below.
  put(0);
  // For 256 and 200 this is 28, so coordinates stay within 28 to 227 and fit the format's single
  // bytes.
  const int from = (side - across) / 2;
  const double c = (across - 1) * 0.5;
  for (int x = 0; x < across; ++x)
    for (int y = 0; y < across; ++y)
      for (int z = 0; z < across; ++z)
        if ((x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c) <= c * c) {
          // x picks one of four bands and z one of two, giving colours 1 to 8; index 0 means an
          // empty cell in .vox. For x = 150, z = 120 and 200 across: 1 + 3 + 4 = 8.
          xyzi.insert(xyzi.end(),
                      {static_cast<uint8_t>(from + x), static_cast<uint8_t>(from + y),
                       static_cast<uint8_t>(from + z),
                       static_cast<uint8_t>(1 + (x * 4 / across) + 4 * (z * 2 / across))});
          ++count;
        }
  for (int i = 0; i < 4; ++i) xyzi[static_cast<size_t>(i)] = static_cast<uint8_t>(count >> (8 * i));
  std::vector<uint8_t> chunks;
  // A chunk is a four-letter id, the content's size, the size of its children (0 here) and the
  // content, with numbers low byte first. id must have at least four characters; its terminator
  // isn't copied.
  const auto chunk = [&](const char* id, const std::vector<uint8_t>& content) {
    chunks.insert(chunks.end(), id, id + 4);
    for (uint32_t v : {static_cast<uint32_t>(content.size()), 0u})
      for (int i = 0; i < 4; ++i) chunks.push_back(static_cast<uint8_t>(v >> (8 * i)));
    chunks.insert(chunks.end(), content.begin(), content.end());
  };
  std::vector<uint8_t> size;
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 4; ++i) size.push_back(static_cast<uint8_t>(side >> (8 * i)));
  chunk("SIZE", size);
  chunk("XYZI", xyzi);
  // The magic, version 150, then MAIN with no content of its own. SIZE and XYZI are its children,
  // so their total length has to follow next.
  std::vector<uint8_t> file = {'V', 'O', 'X', ' ', 150, 0, 0, 0, 'M', 'A', 'I', 'N', 0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(chunks.size() >> (8 * i)));
  file.insert(file.end(), chunks.begin(), chunks.end());
  (void)engine::files::WriteBytes(folder + "/ball.vox", file);
  return folder + "/ball.vox";
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in kilobytes. It is a high-water mark that never drops, so writing the
  // input and earlier benchmarks count too.
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Import(benchmark::State& state, const std::string& figureName, bool mesh) {
  engine::log::SetStderrEnabled(false);
  const std::string scratch = ScratchFolder();
  if (scratch.empty()) {
    state.SkipWithError("no scratch folder");
    return;
  }
  // Kept so that the import can work in a data folder inside the scratch folder and later
  // benchmarks get theirs back.
  const std::string previousData = engine::paths::PersistentDataPath();
  engine::paths::SetPersistentDataPath(scratch + "/data");
  // The input is written before the timed loop, so building it isn't part of the figure.
  const std::string file = mesh ? WriteSphere(scratch, 100'000) : WriteVoxBall(scratch, 256, 200);
  double best = 1e30;
  size_t cubes = 0;
  for (auto _ : state) {
    tessera::ImportRequest request;
    request.file = file;
    request.size = tessera::ImportSize::Medium;
    const double start = bench::WallSeconds();
    auto asset = tessera::VoxelizePlayerFile(request);
    best = std::min(best, bench::WallSeconds() - start);
    if (!asset) {
      state.SkipWithError(asset.ErrorMessage().c_str());
      // Leaves the loop rather than the function, so the data path is still restored and the
      // scratch folder removed.
      break;
    }
    // Reset on each pass, or the second would add to the first one's count.
    cubes = 0;
    for (const auto& g : asset->groups) cubes += g.cubes.size();
  }
  engine::paths::SetPersistentDataPath(previousData);
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  // Nothing was imported, so there is no time worth reporting.
  if (cubes == 0) return;
  Figure time;
  time.name = figureName + " (" + std::to_string(cubes) + " cubes)";
  time.value = best * 1000.0;
  time.reference = mesh ? 3000.0 : 1000.0;
  time.unit = "ms";
  time.goal = Goal::AtMost;
  time.target = 1.0;
  time.note = "best wall time against the budget";
  bench::Report(state, time);
  if (mesh) {
    Figure memory;
    memory.name = figureName + ": peak memory";
    memory.value = PeakMegabytes();
    memory.reference = 1024.0;
    memory.unit = "MB";
    memory.goal = Goal::AtMost;
    memory.target = 1.0;
    memory.note = "the process's peak, an upper bound";
    bench::Report(state, memory);
  }
}

void BM_TableImportMesh(benchmark::State& state) { Import(state, "import: 100 000-triangle textured mesh, medium", true); }
void BM_TableImportVox(benchmark::State& state) {
  Import(state, "import: .vox of 256 a side, a ball 200 across", false);
}

BENCHMARK(BM_TableImportMesh)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_TableImportVox)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
