// Euler angles in degrees <-> rotations: x pitch, y yaw, z roll, applied roll about z, then pitch
// about x, then yaw about world y (q = Ry * Rx * Rz). Does not touch transforms or scene objects.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

// The rotation of (pitch, yaw, roll) degrees. Positive pitch turns the view (+z) downward,
// positive yaw turns +z toward +x, positive roll turns +x toward +y.
[[nodiscard]] glm::quat QuatFromEuler(const glm::vec3& degrees);

// The inverse of QuatFromEuler, each angle in [0, 360). Pitch comes back in [0, 90] or [270, 360).
// Looking straight up or down (pitch 90 or 270) the y angle is exactly 0 and the whole turn is
// reported in z, so callers can test for that case.
[[nodiscard]] glm::vec3 EulerFromQuat(const glm::quat& q);

// `degrees` folded into [0, 360); never returns 360 itself.
[[nodiscard]] float NormalizeAngle360(float degrees);

}  // namespace engine
