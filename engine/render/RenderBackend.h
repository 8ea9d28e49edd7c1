// IRenderBackend: draw a draw list, read pixels back, count draw calls; the platform installs it,
// NullRenderBackend is the headless twin. Does not walk the scene: it gets finished draw lists.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Result.h"
#include "engine/image/Image.h"
#include "engine/render/Texture.h"

namespace engine {

struct DrawList;

class IRenderBackend {
 public:
  virtual ~IRenderBackend() = default;

  // Start of a frame: per-frame counters restart.
  virtual void BeginFrame() {}
  // Draws `list` into `target`, or onto the screen when it is null, within list.viewport.
  virtual void Render(const DrawList& list, RenderTexture* target) = 0;
  // The pixels of `rect` (bottom-left origin) of `source`, or of the screen when it is null, as
  // RGBA8 with the bottom row first. A read of a render texture also refreshes its CPU copy.
  // A rectangle that is empty or not wholly inside the source is an error.
  [[nodiscard]] virtual Result<Image> ReadPixels(RenderTexture* source, const PixelRect& rect) = 0;
  // Draw calls issued since the frame began.
  [[nodiscard]] virtual uint64_t DrawCallCount() const = 0;
};

// Draws nothing: a target (or the screen picture it keeps) is cleared to the camera's background
// colour within the viewport, and one draw call is counted per draw item and particle batch.
class NullRenderBackend final : public IRenderBackend {
 public:
  struct Call {
    const RenderTexture* target;  // null: the screen
    PixelRect viewport;
    size_t itemCount;
    size_t particleCount;
  };

  void BeginFrame() override { drawCalls_ = 0; }
  void Render(const DrawList& list, RenderTexture* target) override;
  [[nodiscard]] Result<Image> ReadPixels(RenderTexture* source, const PixelRect& rect) override;
  [[nodiscard]] uint64_t DrawCallCount() const override { return drawCalls_; }

  // Every Render since creation (or ClearCalls), in order.
  [[nodiscard]] const std::vector<Call>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // What the screen would show: the clears of the cameras drawn onto it.
  [[nodiscard]] const Image& Screen() const { return screen_; }

 private:
  std::vector<Call> calls_;
  uint64_t drawCalls_ = 0;
  Image screen_;
};

// Checks a read-back rectangle against a source of width x height; for backends.
[[nodiscard]] Result<void> ValidateReadRect(const PixelRect& rect, int width, int height,
                                            const char* sourceName);

}  // namespace engine
