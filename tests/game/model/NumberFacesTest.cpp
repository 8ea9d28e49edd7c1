// Digits on top and bottom faces read upright whichever way the camera has turned, change only
// when the view crosses a diagonal, are never mirrored and are drawn taller when a low view
// flattens them; side faces are left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/math/Euler.h"
#include "engine/render/Mesh.h"
#include "game/model/NumberFaces.h"

using tessera::NumberFaces;

namespace {

// Where a texture coordinate of a quad lies in the world, by the quad's corners and their uvs.
glm::vec3 WorldOfUv(const engine::Mesh& mesh, size_t quad, glm::vec2 uv) {
  const auto& p = mesh.Positions();
  const auto& t = mesh.Uvs();
  // The quad's corners hold uvs 0 and 1 on each axis: interpolate between them.
  glm::vec3 origin(0.0f), du(0.0f), dv(0.0f);
  for (size_t i = quad; i < quad + 4; ++i) {
    if (t[i] == glm::vec2(0, 0)) origin = p[i];
    if (t[i] == glm::vec2(1, 0)) du = p[i];
    if (t[i] == glm::vec2(0, 1)) dv = p[i];
  }
  return origin + (du - origin) * uv.x + (dv - origin) * uv.y;
}

struct View {
  float yaw;
  float pitch;
};

}  // namespace

TEST(NumberFacesTest, TopAndBottomDigitsAreUprightAndUnmirroredForEveryYawQuadrant) {
  const View views[] = {{0, 30},   {44, 30},  {46, 30},   {90, 60},  {135.5f, 20}, {180, 45}, {225.5f, 30},
                        {270, 80}, {315.5f, 30}, {-100, 40}, {400, 30}, {10, -30},   {100, -45}, {200, -60},
                        {290, -20}, {0, 90},   {123, 89}};
  for (const View& v : views) {
    engine::Mesh mesh;
    mesh.AppendCubeFace(engine::CubeFace::Top, glm::vec3(0.3f, 0, 0.2f), 0.5f);
    mesh.AppendCubeFace(engine::CubeFace::Bottom, glm::vec3(0.3f, 0, 0.2f), 0.5f);
    mesh.AppendCubeFace(engine::CubeFace::Right, glm::vec3(0.3f, 0, 0.2f), 0.5f);
    const std::vector<glm::vec2> sideBefore(mesh.Uvs().begin() + 8, mesh.Uvs().end());
    const glm::quat camera = engine::QuatFromEuler(glm::vec3(v.pitch, v.yaw, 0));
    const glm::vec3 up = camera * glm::vec3(0, 1, 0);
    const glm::vec3 right = camera * glm::vec3(1, 0, 0);
    const glm::vec3 digitUp = NumberFaces::DigitUp(up, glm::vec3(0.0f));
    NumberFaces::TurnHorizontalDigits(mesh, digitUp);
    const std::string name = "yaw " + std::to_string(v.yaw) + " pitch " + std::to_string(v.pitch);
    // The face the camera sees: the top from above, the bottom from below.
    const size_t quad = v.pitch > 0 ? 0 : 4;
    const glm::vec3 bottom = WorldOfUv(mesh, quad, {0.5f, 0.0f});
    const glm::vec3 top = WorldOfUv(mesh, quad, {0.5f, 1.0f});
    const glm::vec3 left = WorldOfUv(mesh, quad, {0.0f, 0.5f});
    const glm::vec3 rightEdge = WorldOfUv(mesh, quad, {1.0f, 0.5f});
    const glm::vec2 screenUp(glm::dot(top - bottom, right), glm::dot(top - bottom, up));
    const glm::vec2 screenRight(glm::dot(rightEdge - left, right), glm::dot(rightEdge - left, up));
    // Upright: on the face, within a quarter turn's half (plus the hysteresis) of the way the
    // screen's up runs across it; on screen, pointing up; and not mirrored.
    const glm::vec3 across = glm::normalize(glm::vec3(up.x, 0, up.z));
    EXPECT_GE(glm::dot(glm::normalize(top - bottom), across), std::cos(glm::radians(48.0f))) << name;
    EXPECT_GT(screenUp.y, 0) << name;
    EXPECT_LT(screenUp.x * screenRight.y - screenUp.y * screenRight.x, 0) << name << ": mirrored";
    EXPECT_EQ(std::vector<glm::vec2>(mesh.Uvs().begin() + 8, mesh.Uvs().end()), sideBefore) << name;
  }
}

TEST(NumberFacesTest, TheDigitsTurnOnlyWhenTheViewCrossesADiagonal) {
  engine::Mesh mesh;
  mesh.AppendCubeFace(engine::CubeFace::Top);
  glm::vec3 digitUp(0.0f);
  int turns = 0;
  uint64_t version = mesh.Version();
  // A full slow turn at a 30 degree pitch, one degree a frame, and back a little past 45.
  for (int yaw = 0; yaw <= 360; ++yaw) {
    const glm::vec3 up = engine::QuatFromEuler(glm::vec3(30.0f, static_cast<float>(yaw), 0)) * glm::vec3(0, 1, 0);
    digitUp = NumberFaces::DigitUp(up, digitUp);
    NumberFaces::TurnHorizontalDigits(mesh, digitUp);
    if (mesh.Version() != version) ++turns, version = mesh.Version();
  }
  EXPECT_EQ(turns, 4);
  // Resting on the diagonal, or a degree either side of it, does not flip the digits.
  for (const float yaw : {44.0f, 45.0f, 46.0f, 45.0f, 44.0f, 46.0f}) {
    const glm::vec3 up = engine::QuatFromEuler(glm::vec3(30.0f, yaw, 0)) * glm::vec3(0, 1, 0);
    digitUp = NumberFaces::DigitUp(up, glm::vec3(0, 0, 1));
    EXPECT_EQ(digitUp, glm::vec3(0, 0, 1)) << yaw;
  }
  // A level view keeps what it had.
  EXPECT_EQ(NumberFaces::DigitUp(glm::vec3(0, 1, 0), glm::vec3(-1, 0, 0)), glm::vec3(-1, 0, 0));
}

TEST(NumberFacesTest, ALowViewDrawsHorizontalDigitsTallerSoTheyAreNotSquashed) {
  struct Case {
    float pitch;
    float stretch;
  };
  const Case cases[] = {{10, 1.6f}, {20, 1.6f}, {30, 1.6f}, {40, 1.25f}, {55, 1.25f}, {65, 1.0f}, {90, 1.0f}, {-20, 1.6f}};
  for (const Case& c : cases) {
    const float steepness = std::sin(glm::radians(std::fabs(c.pitch)));
    const float stretch = NumberFaces::DigitStretch(steepness, 0);
    EXPECT_FLOAT_EQ(stretch, c.stretch) << c.pitch;
    // What the viewer sees of the digit's height, against a face seen straight on.
    const float shown = stretch * steepness;
    if (std::fabs(c.pitch) >= 20) EXPECT_GE(shown, 0.5f) << c.pitch;
    EXPECT_LE(shown, 1.1f) << c.pitch << ": never drawn much taller than it is";

    engine::Mesh mesh;
    mesh.AppendCubeFace(engine::CubeFace::Top);
    NumberFaces::TurnHorizontalDigits(mesh, glm::vec3(0, 0, 1), stretch);
    // The picture's middle fills the face: its vertical extent shrinks by the stretch, centred.
    float lo = 1, hi = 0;
    for (const glm::vec2& uv : mesh.Uvs()) lo = std::min(lo, uv.y), hi = std::max(hi, uv.y);
    EXPECT_NEAR(hi - lo, 1.0f / stretch, 1e-6f) << c.pitch;
    EXPECT_NEAR(hi + lo, 1.0f, 1e-6f) << c.pitch;
  }
  // Near an edge between steps the one shown stays.
  EXPECT_FLOAT_EQ(NumberFaces::DigitStretch(0.56f, 1.6f), 1.6f);
  EXPECT_FLOAT_EQ(NumberFaces::DigitStretch(0.54f, 1.25f), 1.25f);
  EXPECT_FLOAT_EQ(NumberFaces::DigitStretch(0.6f, 1.6f), 1.25f);
}
