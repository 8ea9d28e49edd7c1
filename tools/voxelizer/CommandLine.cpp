#include "voxelizer/CommandLine.h"

#include <charconv>
#include <filesystem>

namespace voxelizer {
namespace {

template <typename T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

std::string Usage() {
  return "usage: tessera-voxelize SOURCE -o ASSET [options]\n"
         "Turns a textured model (OBJ+MTL, glTF, B3D, FBX, ...) into a Tessera model asset.\n"
         "\n"
         "  -o, --output ASSET     the model asset to write (.tmodel)\n"
         "  --name NAME            the model's name (default: the output file's name)\n"
         "  --resolution N         N cubes across the longest side of the model\n"
         "  --voxel-size S         one cube's size in the source's units (default 0.01)\n"
         "  --max-colors K         reduce the colours to at most K (perceptual; e.g. 8 to 24)\n"
         "  --alpha-cutoff A       texels with alpha below A (0..1) make no cube\n"
         "  --up-axis AXIS         the source's up axis: y (default), -y, z, -z, x, -x\n"
         "  --rotate DEGREES       turn the model about the vertical (+z toward +x)\n"
         "  --texture IMAGE        the texture of materials that name none (e.g. B3D characters)\n"
         "  --normal-mesh          skip the enclosure tests: every surface hit makes a cube\n"
         "  --grid                 cubes on the voxel grid, every face toward an empty cell shown\n"
         "  --drop-hidden          with --grid: leave out cubes that cannot be seen from outside\n"
         "  --picture PNG          also write the stock picture (headless renderer)\n"
         "  --picture-size PIXELS  its width and height (default 256)\n"
         "  --quiet                no progress bar and no summary\n"
         "  -h, --help             this text\n";
}

engine::Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  bool nameGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string& out) -> engine::Result<void> {
      // "-o --quiet" is a missing value, not an output named "--quiet".
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0 || args[i + 1] == "-o" || args[i + 1] == "-h")
        return engine::MakeError("option " + arg + " needs a value");
      out = args[++i];
      return {};
    };
    std::string v;
    auto bad = [&](const std::string& what) { return engine::MakeError("option " + arg + ": '" + v + "' is not " + what); };
    if (arg == "-h" || arg == "--help") {
      cl.help = true;
    } else if (arg == "-o" || arg == "--output") {
      if (auto r = value(cl.output); !r) return engine::MakeError(r.ErrorMessage());
    } else if (arg == "--name") {
      if (auto r = value(cl.voxelizer.modelName); !r) return engine::MakeError(r.ErrorMessage());
      nameGiven = true;
    } else if (arg == "--resolution") {
      if (auto r = value(v); !r) return engine::MakeError(r.ErrorMessage());
      if (!ParseNumber(v, cl.voxelizer.resolution) || cl.voxelizer.resolution < 1 || cl.voxelizer.resolution > 2048)
        return bad("a whole number from 1 to 2048");
    } else if (arg == "--voxel-size") {
      if (auto r = value(v); !r) return engine::MakeError(r.ErrorMessage());
      if (!ParseNumber(v, cl.voxelizer.modelVoxelSize) || !(cl.voxelizer.modelVoxelSize > 0)) return bad("a positive number");
    } else if (arg == "--max-colors") {
      if (auto r = value(v); !r) return engine::MakeError(r.ErrorMessage());
      if (!ParseNumber(v, cl.voxelizer.maxColors) || cl.voxelizer.maxColors < 1 || cl.voxelizer.maxColors > 4096)
        return bad("a whole number from 1 to 4096");
    } else if (arg == "--alpha-cutoff") {
      if (auto r = value(v); !r) return engine::MakeError(r.ErrorMessage());
      if (!ParseNumber(v, cl.voxelizer.alphaCutoff) || !(cl.voxelizer.alphaCutoff >= 0 && cl.voxelizer.alphaCutoff <= 1))
        return bad("a number from 0 to 1");
    } else if (arg == "--up-axis") {
      if (auto r = value(v); !r) return engine::MakeError(r.ErrorMessage());
      auto axis = ParseUpAxis(v);
      if (!axis) return engine::MakeError(axis.ErrorMessage());
      cl.import.up = *axis;
    } else if (arg == "--rotate") {
      if (auto r = value(v); !r) return engine::MakeError(r.ErrorMessage());
      if (!ParseNumber(v, cl.import.yawDegrees) || !std::isfinite(cl.import.yawDegrees)) return bad("a number of degrees");
    } else if (arg == "--texture") {
      if (auto r = value(cl.import.texture); !r) return engine::MakeError(r.ErrorMessage());
    } else if (arg == "--normal-mesh") {
      cl.voxelizer.isNormalMesh = true;
    } else if (arg == "--grid") {
      cl.voxelizer.snapToGrid = true;
    } else if (arg == "--drop-hidden") {
      cl.voxelizer.dropHidden = true;
    } else if (arg == "--picture") {
      if (auto r = value(cl.picture); !r) return engine::MakeError(r.ErrorMessage());
    } else if (arg == "--picture-size") {
      if (auto r = value(v); !r) return engine::MakeError(r.ErrorMessage());
      if (!ParseNumber(v, cl.pictureSize) || cl.pictureSize < 16 || cl.pictureSize > 4096) return bad("a size from 16 to 4096");
    } else if (arg == "--quiet") {
      cl.quiet = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return engine::MakeError("unknown option " + arg + " (see --help)");
    } else if (cl.source.empty()) {
      cl.source = arg;
    } else {
      return engine::MakeError("more than one source given: '" + cl.source + "' and '" + arg + "'");
    }
  }
  if (cl.help) return cl;
  if (cl.source.empty()) return engine::MakeError("no source model given (see --help)");
  if (cl.output.empty()) return engine::MakeError("no output asset given: use -o ASSET");
  if (!nameGiven) cl.voxelizer.modelName = std::filesystem::path(cl.output).stem().string();
  if (cl.voxelizer.modelName.empty()) return engine::MakeError("the model needs a name (--name)");
  if (cl.voxelizer.dropHidden && !cl.voxelizer.snapToGrid) return engine::MakeError("--drop-hidden goes with --grid");
  cl.voxelizer.assetPath = cl.output;
  return cl;
}

engine::Result<void> CheckOutputPaths(const CommandLine& cl) {
  namespace fs = std::filesystem;
  const auto same = [](const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    // Not both there yet: compare what the names resolve to.
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
  };
  for (const std::string* input : {&cl.source, &cl.import.texture}) {
    if (same(cl.output, *input)) return engine::MakeError("the output '" + cl.output + "' would replace the source '" + *input + "'");
    if (same(cl.picture, *input))
      return engine::MakeError("the picture '" + cl.picture + "' would replace the source '" + *input + "'");
  }
  if (same(cl.picture, cl.output)) return engine::MakeError("the picture and the output are the same file '" + cl.output + "'");
  return {};
}

}  // namespace voxelizer
