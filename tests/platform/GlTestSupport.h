// Headless GL test fixture: an engine with a HeadlessContext (EGL surfaceless on Mesa), scene
// builders for cameras and cubes, pixel helpers, and a folder where tests leave the pictures
// they draw for people to look at.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Core.h"
#include "engine/image/Image.h"
#include "engine/math/Color.h"
#include "engine/math/Euler.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderWorld.h"
#include "platform/headless/HeadlessContext.h"
#include "support/EngineFixture.h"

namespace platform_tests {

inline std::string OutputPath(const std::string& name) {
  const char* dir = std::getenv("TESSERA_TEST_OUTPUT_DIR");
#ifdef TESSERA_TEST_PICTURES_DIR
  const std::string fallback = TESSERA_TEST_PICTURES_DIR;
#else
  const std::string fallback =
      (std::filesystem::temp_directory_path() / "tessera-test-pictures").string();
#endif
  const std::string folder = dir && *dir ? std::string(dir) : fallback;
  std::filesystem::create_directories(folder);
  return folder + "/" + name;
}

// Writes the picture for a person to look at; a failure to write does not fail the test.
inline void KeepPicture(const engine::Image& image, const std::string& name) {
  auto saved = engine::SavePng(image, OutputPath(name));
  (void)saved;
}

// Names the cases of a suite run once on each GL flavour: "Core" and "Es3".
inline std::string ApiCaseName(const testing::TestParamInfo<platform::gl::GlApi>& info) {
  return info.param == platform::gl::GlApi::ES ? "Es3" : "Core";
}

inline std::array<int, 4> Px(const engine::Image& image, int x, int y) {
  const auto b = image.GetPixelBytes(x, y);
  return {b[0], b[1], b[2], b[3]};
}

// Within `tolerance` on each of r, g, b.
inline bool Near(const engine::Image& image, int x, int y, engine::Color expected, int tolerance = 3) {
  const auto got = image.GetPixelBytes(x, y);
  const auto want = engine::ToRGBA8(expected);
  for (int c = 0; c < 3; ++c)
    if (std::abs(int(got[static_cast<size_t>(c)]) - int(want[static_cast<size_t>(c)])) > tolerance) return false;
  return true;
}

inline std::string Describe(const engine::Image& image, int x, int y) {
  const auto b = image.GetPixelBytes(x, y);
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ") = " + std::to_string(b[0]) + " " +
         std::to_string(b[1]) + " " + std::to_string(b[2]) + " " + std::to_string(b[3]);
}

inline const engine::Color BACKGROUND{0.1f, 0.2f, 0.3f, 1.0f};

class HeadlessGlTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override { Open({256, 256, platform::gl::GlApi::DesktopCore}); }

  void Open(const platform::HeadlessOptions& options) {
    context.reset();
    auto made = platform::HeadlessContext::Create(*engine, options);
    ASSERT_TRUE(made.Ok()) << made.ErrorMessage();
    context = std::move(*made);
  }

  platform::gl::GlRenderer& renderer() { return context->Renderer(); }
  engine::RenderWorld& world() { return engine->Get<engine::RenderWorld>(); }

  // An orthographic camera at `distance` from `target`, turned by pitch and yaw (degrees).
  engine::Camera* MakeCamera(float size, float pitch = 20, float yaw = 45,
                             glm::vec3 target = glm::vec3(0.0f), float distance = 20) {
    engine::SceneObject* o = scene().CreateObject("Camera");
    o->SetTag(engine::MAIN_CAMERA_TAG);
    const glm::quat rotation = engine::QuatFromEuler({pitch, yaw, 0});
    o->GetTransform().SetPosition(target - rotation * glm::vec3(0, 0, distance));
    o->GetTransform().SetRotation(rotation);
    auto* camera = o->AddComponent<engine::Camera>();
    camera->SetOrthographicSize(size);
    camera->SetBackgroundColor(BACKGROUND);
    return camera;
  }

  engine::MeshRenderer* MakeRenderer(const std::shared_ptr<engine::Mesh>& mesh,
                                     const engine::MaterialPtr& material,
                                     glm::vec3 position = glm::vec3(0.0f), const char* name = "Cube") {
    engine::SceneObject* o = scene().CreateObject(name);
    o->GetTransform().SetPosition(position);
    o->AddComponent<engine::MeshFilter>(mesh);
    return o->AddComponent<engine::MeshRenderer>(material);
  }

  std::unique_ptr<platform::HeadlessContext> context;
};

}  // namespace platform_tests
