#include "game/camera/CompletionFraming.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Euler.h"

namespace tessera {

FramedView FrameBounds(const engine::Bounds& bounds, const FramingRequest& request) {
  FramedView view;
  view.rotation = engine::QuatFromEuler({request.pitchDegrees, request.yawDegrees, 0});
  const glm::vec3 forward = view.rotation * glm::vec3(0, 0, 1);
  const glm::vec3 right = view.rotation * glm::vec3(1, 0, 0);
  const glm::vec3 up = view.rotation * glm::vec3(0, 1, 0);

  // The box's outline across the view: how far the corners reach along right and up.
  float halfWidth = 0, halfHeight = 0;
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner = bounds.extents * glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
    halfWidth = std::max(halfWidth, std::abs(glm::dot(corner, right)));
    halfHeight = std::max(halfHeight, std::abs(glm::dot(corner, up)));
  }
  float bottom = std::clamp(request.freeBottom, 0.0f, 1.0f);
  float top = std::clamp(request.freeTop, 0.0f, 1.0f);
  if (top <= bottom) bottom = 0, top = 1;
  const float band = top - bottom;
  const float fill = std::clamp(1.0f - 2.0f * request.margin, 0.05f, 1.0f);
  const float aspect = request.aspect > 0 ? request.aspect : 1.0f;
  // Half the view's height that makes the outline fit the band (height) and the view (width).
  const float size = std::max({halfHeight / band, halfWidth / aspect, 1e-3f}) / fill;
  view.orthographicSize = size;

  // The model's centre goes to the band's middle: the view's centre sits that far above it.
  const float bandMiddle = (bottom + top) * 0.5f;
  const glm::vec3 viewCentre = bounds.center - up * ((bandMiddle - 0.5f) * 2.0f * size);
  const float distance = glm::length(bounds.extents) + 2.0f;  // in front of the near plane
  view.position = viewCentre - forward * distance;
  return view;
}

}  // namespace tessera
