/*
 * Checks read-back rectangles and implements the backend that clears backgrounds without drawing
 * geometry. Render logs the call, adds to the draw counter and clears the viewport in the target's
 * image or the kept screen picture. ReadPixels then crops from that same picture, so it shows the
 * clears made so far.
 */
#include "engine/render/RenderBackend.h"

#include <string>

#include "engine/render/RenderWorld.h"

namespace engine {

Result<void> ValidateReadRect(const PixelRect& rect, int width, int height,
                              const char* sourceName) {
  auto describe = [&] {
    return std::string(sourceName) + ": cannot read pixels (" + std::to_string(rect.x) + ", " +
           std::to_string(rect.y) + ", " + std::to_string(rect.width) + " x " +
           std::to_string(rect.height) + ") of a " + std::to_string(width) + " x " +
           std::to_string(height) + " picture";
  };
  if (rect.width <= 0 || rect.height <= 0)
    return MakeError(describe() + ": the rectangle is empty");
  // The negative checks come first, so width - rect.x cannot overflow, as rect.x + rect.width
  // could. In a 100 wide picture, x = 90 with width 10 passes and width 11 fails.
  if (rect.x < 0 || rect.y < 0 || rect.width > width - rect.x || rect.height > height - rect.y)
    return MakeError(describe() + ": the rectangle is not inside it");
  return {};
}

namespace {

// Clears the part of `image` under `rect` to `color`.
void ClearRect(Image& image, const PixelRect& rect, const Color& color) {
  const int x1 = std::min(rect.x + rect.width, image.Width());
  const int y1 = std::min(rect.y + rect.height, image.Height());
  for (int y = std::max(rect.y, 0); y < y1; ++y)
    for (int x = std::max(rect.x, 0); x < x1; ++x) image.SetPixel(x, y, color);
}

}  // namespace

void NullRenderBackend::Render(const DrawList& list, RenderTexture* target) {
  // The log keeps the particle total, but the counter grows by batches: 2 items and 50 particles
  // in 1 batch add 3.
  calls_.push_back({target, list.viewport, list.items.size(), list.particles.size()});
  drawCalls_ += list.items.size() + list.particleBatches.size();

  const int width = target ? target->Width() : list.targetSize.x;
  const int height = target ? target->Height() : list.targetSize.y;
  // Starting from the existing picture keeps what other cameras drew outside this viewport. The
  // screen picture is moved out here and must be moved back at the end.
  Image picture = target ? target->GetImage() : std::move(screen_);
  if (picture.Width() != width || picture.Height() != height) picture = Image(width, height, 4);
  if (list.clearFlags == CameraClearFlags::SolidColor)
    ClearRect(picture, list.viewport, list.clearColor);
  if (target)
    target->SetImage(std::move(picture));
  else
    screen_ = std::move(picture);
}

Result<Image> NullRenderBackend::ReadPixels(RenderTexture* source, const PixelRect& rect) {
  const Image& picture = source ? source->GetImage() : screen_;
  // Sizes come from the texture, not its image, which may not match before the first Render.
  const int width = source ? source->Width() : screen_.Width();
  const int height = source ? source->Height() : screen_.Height();
  // Runs before the blank-image shortcut below, so a bad rectangle fails even on an undrawn
  // target.
  if (auto ok = ValidateReadRect(rect, width, height, source ? "render texture" : "screen"); !ok)
    return Error{ok.ErrorMessage()};
  if (picture.Width() != width || picture.Height() != height) {
    // Never drawn into: a new target reads as transparent black, as a GL target would.
    return Image(rect.width, rect.height, 4);
  }
  return picture.Crop(rect.x, rect.y, rect.width, rect.height);
}

}  // namespace engine
