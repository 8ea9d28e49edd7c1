/*
 * Writes a list of equally sized images as one animated GIF through giflib. SaveAnimatedGif checks
 * the input, has WriteFrames fill a partial file, closes the writer and only then renames the file
 * to its final path. WriteFrames relies on those checks and emits the blocks in the order the
 * format needs: screen, optional loop extension, then control block, palette and rows for each
 * frame.
 */
#include "engine/image/AnimatedGif.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace engine {

namespace {

// GifErrorString returns null for a code it does not know, and building a std::string from null is
// undefined.
std::string GifError(const char* what, int code) {
  const char* text = GifErrorString(code);
  return std::string(what) + ": " + (text ? text : "unknown GIF error");
}

// Closes the writer on every path out; the error of a close that fails is kept.
struct GifWriter {
  // Null means closed or never opened, so the destructor does nothing after an explicit Close.
  GifFileType* gif = nullptr;
  int Close() {
    if (!gif) return 0;
    int error = D_GIF_SUCCEEDED;
    const bool failed = EGifCloseFile(gif, &error) == GIF_ERROR;  // frees the writer either way
    gif = nullptr;
    // Zero stands for success, so a failed close that left no code is given one here.
    return failed ? (error ? error : E_GIF_ERR_CLOSE_FAILED) : 0;
  }
  ~GifWriter() { Close(); }
};

Result<void> WriteFrames(GifFileType* gif, const std::vector<Image>& frames, const GifOptions& options) {
  const int width = frames.front().Width();
  const int height = frames.front().Height();
  // The loop and control extensions belong to GIF89a. The version must be chosen before the screen
  // descriptor, which writes the file header.
  EGifSetGifVersion(gif, true);
  // No global palette is given, as each frame brings its own.
  if (EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_ERROR)
    return MakeError(GifError("GIF screen", gif->Error));
  // The data block is a 1 followed by a two-byte repeat count, where zero means without end.
  // Without this extension the animation plays once.
  if (options.loop) {
    static const GifByteType APP[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType LOOP_FOREVER[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, sizeof APP, APP) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, sizeof LOOP_FOREVER, LOOP_FOREVER) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif) == GIF_ERROR)
      return MakeError(GifError("GIF loop", gif->Error));
  }
  // Widened before multiplying, since 65535 x 65535 does not fit an int. The buffers serve all
  // frames because their sizes are equal.
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<GifByteType> red(count), green(count), blue(count), indexes(count);
  for (const Image& frame : frames) {
    const std::vector<uint8_t>& pixels = frame.Pixels();
    // Images keep their bottom row first; a GIF starts at the top.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // In a frame 2 wide and 3 high with 3 channels, output pixel (1, 0) is read from byte (2 *
        // 2 + 1) * 3 = 15.
        const size_t from = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                            static_cast<size_t>(frame.Channels());
        const size_t to = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
        red[to] = pixels[from];
        green[to] = pixels[from + 1];
        blue[to] = pixels[from + 2];
      }
    GifColorType palette[256] = {};
    // Set again for each frame, because GifQuantizeBuffer overwrites it with the number of colours
    // it used.
    int colours = 256;
    if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &colours, red.data(),
                          green.data(), blue.data(), indexes.data(), palette) == GIF_ERROR)
      return MakeError("GIF colours: the frame could not be reduced to 256 colours");
    // The map keeps all 256 entries even if fewer were used, as GifMakeMapObject accepts only
    // powers of two.
    ColorMapObject* map = GifMakeMapObject(256, palette);
    if (!map) return MakeError("GIF colours: out of memory");
    GraphicsControlBlock control{};
    // Each frame covers the whole screen and has no transparent colour, so the previous one can
    // stay in place underneath.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = options.frameDelayCentiseconds;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t extensionLength = EGifGCBToExtension(&control, extension);
    // Failures are gathered in ok instead of returning at once, so that map is freed on every
    // path.
    bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionLength), extension) != GIF_ERROR &&
              EGifPutImageDesc(gif, 0, 0, width, height, false, map) != GIF_ERROR;
    GifFreeMapObject(map);  // the writer keeps its own copy
    for (int y = 0; ok && y < height; ++y)
      ok = EGifPutLine(gif, indexes.data() + static_cast<size_t>(y) * static_cast<size_t>(width), width) != GIF_ERROR;
    if (!ok) return MakeError(GifError("GIF frame", gif->Error));
  }
  return {};
}

}  // namespace

Result<void> SaveAnimatedGif(const std::vector<Image>& frames, const std::string& path, const GifOptions& options) {
  if (frames.empty()) return MakeError("GIF: no frames");
  const int width = frames.front().Width();
  const int height = frames.front().Height();
  // GIF stores sides and delays in 16 bits, hence the limit of 65535 for both.
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return MakeError("GIF: bad frame size");
  for (const Image& frame : frames)
    if (frame.Width() != width || frame.Height() != height || frame.Channels() < 3)
      return MakeError("GIF: frames differ in size or have no colour");
  if (options.frameDelayCentiseconds < 0 || options.frameDelayCentiseconds > 0xFFFF)
    return MakeError("GIF: bad frame delay");

  const std::string partial = path + ".part";
  // Opened here rather than by giflib, which would make the file readable by its owner only.
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return MakeError("GIF " + path + ": " + std::strerror(errno));
  int error = 0;
  // On success the writer owns fd and closes it with the file; on failure it is still ours to
  // close.
  GifWriter writer{EGifOpenFileHandle(fd, &error)};
  if (!writer.gif) {
    ::close(fd);
    std::error_code ec;
    std::filesystem::remove(partial, ec);
    return MakeError(GifError(("GIF " + path).c_str(), error));
  }
  Result<void> written = WriteFrames(writer.gif, frames, options);
  // Closing writes the end of the file and can fail, so it comes before the rename. A frame error
  // found earlier is kept over a close error.
  if (const int closeError = writer.Close(); written && closeError)
    written = MakeError(GifError(("GIF " + path).c_str(), closeError));
  std::error_code ec;
  if (written) {
    std::filesystem::rename(partial, path, ec);
    if (ec) written = MakeError("GIF " + path + ": " + ec.message());
  }
  // Also reached when the rename failed. The outcome of the removal is ignored, so the first error
  // is the one returned.
  if (!written) std::filesystem::remove(partial, ec);
  return written;
}

}  // namespace engine
