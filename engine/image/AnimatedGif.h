// Animated GIF writing. GIF because every phone, browser and chat app plays it without a codec;
// giflib because it is small and long maintained. Each frame gets its own 256-colour palette
// (median cut), so colours stay true while a picture changes from frame to frame.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Result.h"
#include "engine/image/Image.h"

namespace engine {

struct GifOptions {
  int frameDelayCentiseconds = 8;  // GIF counts delays in hundredths of a second
  bool loop = true;                // plays over and over; otherwise once
};

// Writes `frames` (all of one size, 3 or 4 channels; alpha is ignored) as one animated GIF. The
// file appears whole or not at all: it is written beside `path` and moved over it at the end.
Result<void> SaveAnimatedGif(const std::vector<Image>& frames, const std::string& path, const GifOptions& options = {});

}  // namespace engine
