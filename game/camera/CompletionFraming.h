// Where the camera stands to show a finished model whole: a view from a chosen direction whose
// orthographic size and position fit the model's box into a band of the screen (the part the
// top bar and the completion card leave free). Pure arithmetic; the turntable and the
// screen's layout decide the angles and the band.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/math/Bounds.h"

namespace tessera {

struct FramingRequest {
  float yawDegrees = 35;    // around the world's up axis: the three-quarter side
  float pitchDegrees = 25;  // looking down onto the model
  float aspect = 1;         // width / height of the whole view
  // The free band, as fractions of the view's height from the bottom.
  float freeBottom = 0;
  float freeTop = 1;
  float margin = 0.08f;  // of the band left empty around the model on each side
};

struct FramedView {
  glm::vec3 position{0.0f};
  glm::quat rotation{1, 0, 0, 0};
  float orthographicSize = 1;  // half the view's height in world units
};

// The view from which the box's eight corners all fall inside the free band, as large as the
// band and margin allow. A degenerate band (top not above bottom) counts as the whole view.
FramedView FrameBounds(const engine::Bounds& bounds, const FramingRequest& request);

}  // namespace tessera
