/*
 * Describes the tool's options once, in a parser whose entries write into a CommandLine, and takes
 * both the parsing and the help text from that one table. ParseCommandLine runs the parser and
 * then checks what single options cannot tell: required values, options that need each other, and
 * defaults derived from other values. CheckOutputPaths is a separate step that consults the file
 * system; a caller runs it on the parsed result before writing anything. Failures come back as
 * error results carrying the message.
 */
#include "voxelizer/CommandLine.h"

#include <filesystem>

#include "engine/io/CommandLine.h"

namespace voxelizer {
namespace {

// Every option of the tool, with the help that --help prints and the manual page repeats.
engine::cli::Parser VoxelizerCommandLine(CommandLine& cl) {
  using engine::cli::Between;
  engine::cli::Parser parser("tessera-voxelize", "tessera-voxelize SOURCE -o ASSET [options]",
                             "Turns a textured model (OBJ+MTL, glTF, B3D, FBX, ...) into a Tessera model asset.");
  VoxelizerOptions& v = cl.voxelizer;
  parser.Text("-o, --output", "ASSET", "the model asset to write (.tmodel)", cl.output)
      .Text("--name", "NAME", "the model's name (default: the output file's name)", v.modelName)
      .Number("--resolution", "N", "N cubes across the longest side of the model", v.resolution,
              "a whole number from 1 to 2048", Between(1, 2048))
      .Number("--voxel-size", "S", "one cube's size in the source's units (default 0.01)",
              v.modelVoxelSize, "a positive number", [](float s) { return s > 0; })
      .Number("--max-colors", "K", "reduce the colours to at most K (perceptual; e.g. 8 to 24)",
              v.maxColors, "a whole number from 1 to 4096", Between(1, 4096))
      .Number("--alpha-cutoff", "A", "texels with alpha below A (0..1) make no cube", v.alphaCutoff,
              "a number from 0 to 1", Between(0.0f, 1.0f))
      .Value("--up-axis", "AXIS", "the source's up axis: y (default), -y, z, -z, x, -x",
             [&cl](const std::string& text) -> std::optional<std::string> {
               // The callback returns the error: a text refuses the value, nullopt accepts it. The
               // axis is stored only after it parsed, so a refused one leaves the import options
               // unchanged.
               auto axis = ParseUpAxis(text);
               if (!axis) return axis.ErrorMessage();
               cl.import.up = *axis;
               return std::nullopt;
             })
      .Number("--rotate", "DEGREES", "turn the model about the vertical (+z toward +x)",
              cl.import.yawDegrees, "a number of degrees")
      .Text("--texture", "IMAGE", "the texture of materials that name none (e.g. B3D characters)",
            cl.import.texture)
      .Flag("--normal-mesh", "skip the enclosure tests: every surface hit makes a cube",
            v.isNormalMesh)
      .Flag("--grid", "cubes on the voxel grid, every face toward an empty cell shown",
            v.snapToGrid)
      .Flag("--drop-hidden", "with --grid: leave out cubes that cannot be seen from outside",
            v.dropHidden)
      .Number("--setup-delay", "SECONDS",
              "the game's wait before each set-up batch of 200 cubes (default: paced to the "
              "model's size)",
              v.setupDelay, "a number of seconds from 0 to 10", Between(0.0f, 10.0f))
      .Text("--picture", "PNG", "also write the stock picture (headless renderer)", cl.picture)
      .Number("--picture-size", "PIXELS", "its width and height (default 256)", cl.pictureSize,
              "a size from 16 to 4096", Between(16, 4096))
      .Flag("--quiet", "no progress bar and no summary", cl.quiet)
      .Positional("SOURCE", [&cl](const std::string& arg) -> std::optional<std::string> {
        // An empty source means none was given yet, so a second name is refused instead of
        // silently replacing the first.
        if (!cl.source.empty())
          return "more than one source given: '" + cl.source + "' and '" + arg + "'";
        cl.source = arg;
        return std::nullopt;
      });
  // The callbacks hold a reference to cl, so cl must outlive the returned parser.
  return parser;
}

}  // namespace

std::string Usage() {
  // The options need something to bind to even when only their help is wanted.
  CommandLine unused;
  return VoxelizerCommandLine(unused).Help();
}

engine::Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  engine::cli::Parser parser = VoxelizerCommandLine(cl);
  if (auto parsed = parser.Parse(args); !parsed) return engine::MakeError(parsed.ErrorMessage());
  cl.help = parser.HelpWanted();
  cl.version = parser.VersionWanted();
  // Leaves before the required values are checked, so --help alone succeeds with source and output
  // empty; callers must test these flags first.
  if (cl.help || cl.version) return cl;
  if (cl.source.empty()) return engine::MakeError("no source model given (see --help)");
  if (cl.output.empty()) return engine::MakeError("no output asset given: use -o ASSET");
  // The stem drops the directory and the last extension: "out/tree.tmodel" gives "tree". An output
  // like "out/" has an empty stem, which the next check refuses.
  if (!parser.Given("--name")) cl.voxelizer.modelName = std::filesystem::path(cl.output).stem().string();
  if (cl.voxelizer.modelName.empty()) return engine::MakeError("the model needs a name (--name)");
  if (cl.voxelizer.dropHidden && !cl.voxelizer.snapToGrid) return engine::MakeError("--drop-hidden goes with --grid");
  cl.voxelizer.assetPath = cl.output;
  return cl;
}

engine::Result<void> CheckOutputPaths(const CommandLine& cl) {
  namespace fs = std::filesystem;
  const auto same = [](const std::string& a, const std::string& b) {
    // Picture and texture are optional, and an unset path matches nothing.
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    // Compares the files themselves, so two names linked to one file count as the same. With ec, a
    // file that does not exist yields false instead of an exception.
    if (fs::equivalent(a, b, ec)) return true;
    // Not both there yet: compare what the names resolve to.
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
  };
  for (const std::string* input : {&cl.source, &cl.import.texture}) {
    if (same(cl.output, *input)) return engine::MakeError("the output '" + cl.output + "' would replace the source '" + *input + "'");
    if (same(cl.picture, *input))
      return engine::MakeError("the picture '" + cl.picture + "' would replace the source '" + *input + "'");
  }
  // Both files are written, so a shared path would leave only one of them.
  if (same(cl.picture, cl.output)) return engine::MakeError("the picture and the output are the same file '" + cl.output + "'");
  return {};
}

}  // namespace voxelizer
