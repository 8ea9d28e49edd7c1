/*
 * Draws a model with a small software rasteriser. RenderPreview collects the cube faces that look
 * towards the camera and the ground plate as world-space quads, measures their extent on the view
 * plane, and projects them without perspective to fit the frame. DrawTriangle fills each half quad
 * against a depth buffer, with Shade giving the colour of each pixel. The picture is drawn at
 * three times the wanted size and then averaged down, which smooths the edges.
 */
#include "modelgen/Preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/math/Euler.h"
#include "game/model/CubeTemplate.h"

namespace modelgen {
namespace {

// The corners must run around the outline in order, because the quad is later split into triangles
// 0-1-2 and 0-2-3.
struct Quad {
  std::array<glm::vec3, 4> corners;  // world
  glm::vec3 normal;
  engine::Color color;
  bool outlined;  // cube faces get a soft edge so single cubes read
};

// Depth and image are both size by size, and depth is indexed as y * size + x. A smaller depth is
// nearer to the camera.
struct Target {
  int size;
  std::vector<float> depth;
  engine::Image image;
};

// The camera's start view: pitch 20, yaw 45.
const glm::quat VIEW = engine::QuatFromEuler({20.0f, 45.0f, 0.0f});
// Points from the model towards the light, in world space, so the shading belongs to the model and
// not to the view.
const glm::vec3 LIGHT = glm::normalize(glm::vec3(-0.35f, 0.85f, -0.45f));

engine::Color Shade(const Quad& q, float u, float v) {
  // Faces turned away from the light keep 0.6 of their colour. A face pointing straight up gets
  // about 0.6 + 0.4 * 0.83 = 0.93, and about 0.84 in its darker border.
  float light = 0.6f + 0.4f * std::max(0.0f, glm::dot(q.normal, LIGHT));
  if (q.outlined) {
    const float edge = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
    if (edge < 0.07f) light *= 0.9f;
  }
  return {std::min(q.color.r * light, 1.0f), std::min(q.color.g * light, 1.0f),
          std::min(q.color.b * light, 1.0f), 1.0f};
}

void DrawTriangle(Target& t, const Quad& q, const std::array<glm::vec3, 3>& p,
                  const std::array<glm::vec2, 3>& uv) {
  // Twice the signed area. Dividing the weights by it makes them positive inside the triangle for
  // either winding, so the corner order does not decide what is drawn. Near-zero areas are skipped
  // because of that division.
  const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
  if (std::fabs(area) < 1e-12f) return;
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
  const int x1 = std::min(t.size - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
  const int y1 = std::min(t.size - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // Sampled at the pixel's centre. The three weights add up to 1, and a negative one means the
      // centre lies outside.
      const float px = static_cast<float>(x) + 0.5f;
      const float py = static_cast<float>(y) + 0.5f;
      const float w0 = ((p[1].x - px) * (p[2].y - py) - (p[2].x - px) * (p[1].y - py)) / area;
      const float w1 = ((p[2].x - px) * (p[0].y - py) - (p[0].x - px) * (p[2].y - py)) / area;
      const float w2 = 1 - w0 - w1;
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      // Plain linear interpolation of depth is exact here, because the projection has no
      // perspective.
      const float z = w0 * p[0].z + w1 * p[1].z + w2 * p[2].z;
      float& stored = t.depth[static_cast<size_t>(y * t.size + x)];
      // On equal depth the quad drawn first stays.
      if (z >= stored) continue;
      stored = z;
      const glm::vec2 at = uv[0] * w0 + uv[1] * w1 + uv[2] * w2;
      t.image.SetPixel(x, y, Shade(q, at.x, at.y));
    }
}

}  // namespace

engine::Image RenderPreview(const tessera::ModelAsset& asset, int size) {
  const glm::vec3 forward = VIEW * glm::vec3(0, 0, 1);
  const glm::vec3 right = VIEW * glm::vec3(1, 0, 0);
  const glm::vec3 up = VIEW * glm::vec3(0, 1, 0);

  std::vector<Quad> quads;
  for (const auto& group : asset.groups)
    for (const auto& cube : group.cubes)
      for (int f = 0; f < tessera::CubeTemplate::FACE_COUNT; ++f) {
        // Bit f of the mask says whether face f is drawn at all.
        if (!(cube.faceMask & (1u << f))) continue;
        const glm::vec3 n = tessera::CubeTemplate::FaceDirection(f);
        // Drops faces that look away from the camera or are seen edge-on.
        if (glm::dot(n, forward) >= 0) continue;
        const auto& positions = tessera::CubeTemplate::FaceMesh(f)->Positions();
        Quad q{{}, n, group.originalColor, true};
        for (size_t i = 0; i < 4; ++i) q.corners[i] = cube.position + positions[i] * cube.scale;
        quads.push_back(q);
      }
  {
    // The plate is added without a facing test, so there is at least one quad and the bounds below
    // get real values even for a model without cubes.
    const auto& plate = asset.groundPlate;
    const auto& positions = tessera::CubeTemplate::PlateMesh()->Positions();
    Quad q{{}, plate.rotation * glm::vec3(0, 1, 0), plate.color, false};
    for (size_t i = 0; i < 4; ++i) q.corners[i] = plate.position + plate.rotation * (positions[i] * plate.scale);
    quads.push_back(q);
  }

  glm::vec2 lo(std::numeric_limits<float>::max());
  glm::vec2 hi(std::numeric_limits<float>::lowest());
  for (const Quad& q : quads)
    for (const glm::vec3& c : q.corners) {
      const glm::vec2 s(glm::dot(c, right), glm::dot(c, up));
      lo = glm::min(lo, s);
      hi = glm::max(hi, s);
    }
  constexpr int SUPERSAMPLE = 3;
  Target t{size * SUPERSAMPLE, {}, engine::Image(size * SUPERSAMPLE, size * SUPERSAMPLE, 4)};
  t.depth.assign(static_cast<size_t>(t.size) * static_cast<size_t>(t.size), std::numeric_limits<float>::max());
  t.image.Fill(engine::FromRGBA8(236, 241, 247));
  // The lower limit keeps the division below from failing when the extent is zero.
  const glm::vec2 extent = glm::max(hi - lo, glm::vec2(1e-6f));
  // The longer side takes 86% of the frame, leaving 7% free at both ends. One scale for both axes
  // keeps the proportions.
  const float scale = static_cast<float>(t.size) * 0.86f / std::max(extent.x, extent.y);
  const glm::vec2 center = (lo + hi) * 0.5f;
  const float half = static_cast<float>(t.size) * 0.5f;
  auto project = [&](const glm::vec3& c) {
    const glm::vec2 s(glm::dot(c, right), glm::dot(c, up));
    const glm::vec2 px = (s - center) * scale + half;
    // The distance along the view direction goes into z, which DrawTriangle compares as depth.
    return glm::vec3(px, glm::dot(c, forward));
  };
  const std::array<glm::vec2, 4> uv = {glm::vec2(0, 0), glm::vec2(0, 1), glm::vec2(1, 1), glm::vec2(1, 0)};
  for (const Quad& q : quads) {
    const std::array<glm::vec3, 4> p = {project(q.corners[0]), project(q.corners[1]), project(q.corners[2]),
                                        project(q.corners[3])};
    DrawTriangle(t, q, {p[0], p[1], p[2]}, {uv[0], uv[1], uv[2]});
    DrawTriangle(t, q, {p[0], p[2], p[3]}, {uv[0], uv[2], uv[3]});
  }
  // The box filter averages each 3 by 3 block into one pixel.
  return t.image.Resize(size, size, engine::ResizeFilter::Box);
}

}  // namespace modelgen
