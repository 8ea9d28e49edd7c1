// Frame time, game time, frame count and the frame-rate target of one engine.
// Does not read clocks: the frame loop (or a test) advances it with a step.
#pragma once

#include <cstdint>

namespace engine {

struct Time {
  float deltaTime = 0;         // seconds of the current frame
  double time = 0;             // game time at the start of the current frame
  int64_t frameCount = 0;      // frames begun so far
  int targetFrameRate = -1;    // -1: as fast as the platform allows
  double realtimeSinceStartup = 0;  // wall-clock seconds, set by the frame loop

  // The fixed step headless runs and tests use when no target is set.
  [[nodiscard]] float FixedStep() const {
    return targetFrameRate > 0 ? 1.0f / static_cast<float>(targetFrameRate) : 1.0f / 60.0f;
  }
};

}  // namespace engine
