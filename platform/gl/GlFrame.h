// One engine frame's drawing with the GL renderer — the screen cleared, every enabled camera
// drawn through the render world in depth order, the UI layer on top — and the installation of
// the renderer as the engine's backend with that drawing as its render callback. Does not
// present: the caller's `present` (a buffer swap) runs after the drawing.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/Engine.h"
#include "platform/gl/GlRenderer.h"

namespace platform::gl {

void DrawFrame(engine::Engine& engine, GlRenderer& renderer);

// The render world takes the renderer; the returned reference lives as long as it keeps it.
GlRenderer& InstallRenderer(engine::Engine& engine, std::unique_ptr<GlRenderer> renderer,
                            std::function<void()> present = {});

}  // namespace platform::gl
