// One engine frame's drawing with the GL renderer — the screen cleared, every enabled camera
// drawn through the render world in depth order, the UI layer on top — and the installation of
// the renderer as the engine's backend with that drawing as its render callback. Does not
// present: the caller's `present` (a buffer swap) runs after the drawing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "platform/gl/GlRenderer.h"

namespace platform::gl {

void DrawFrame(engine::Engine& engine, GlRenderer& renderer);

// Leaving out frames that would look like the one on screen: a window at rest then costs the
// game's own frame work and no drawing. The fingerprint covers what the cameras and the UI would
// draw (placements, meshes and their versions, materials, colours, textures, particles, UI
// quads). What moves on its own for ever — the x-ray outlines' pulse, UI under a looping
// animation — is kept apart: changes there alone are drawn at a low rate, and only for a few
// seconds after the last real change, so that a game left alone draws nothing (on the software
// rasteriser one frame of the gallery costs a tenth of a second of a core). A clock (a countdown,
// UiDrawItem::ticking) is drawn when it changes but does not count as a real change. Windows use
// it; headless runs and tests draw every frame, so their pictures stay exact.
struct FrameSkip {
  uint64_t shown = 0;         // fingerprint of the frame on screen, ambient motion aside
  uint64_t shownAmbient = 0;  // the ambient motion of that frame
  uint64_t shownTicking = 0;  // its clocks (countdowns)
  double shownAt = -1;        // when it was drawn (the engine's real time)
  double changedAt = -1;      // when a frame last showed more than ambient motion
  bool redraw = true;         // the next frame is drawn whatever it shows (a new or exposed window)
  uint64_t drawn = 0;
  uint64_t skipped = 0;
  float ambientFramesPerSecond = 10;
  float ambientSeconds = 5;
  // Logs why each frame is drawn: the UI objects and cameras that changed (TESSERA_FRAME_TRACE=1
  // in a window).
  bool trace = false;
  std::unordered_map<const void*, uint64_t> traced;
};

// Draws the frame unless `skip` says it would show what is on screen; true when drawn.
bool DrawFrameIfChanged(engine::Engine& engine, GlRenderer& renderer, FrameSkip& skip);

// The render world takes the renderer; the returned reference lives as long as it keeps it.
// With `skip`, frames that would look like the last one are neither drawn nor presented.
GlRenderer& InstallRenderer(engine::Engine& engine, std::unique_ptr<GlRenderer> renderer,
                            std::function<void()> present = {}, FrameSkip* skip = nullptr);

}  // namespace platform::gl
