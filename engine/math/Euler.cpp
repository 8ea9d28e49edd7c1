#include "engine/math/Euler.h"

#include <cmath>

namespace engine {
namespace {

constexpr double DEG_TO_RAD = 3.14159265358979323846 / 180.0;
constexpr double RAD_TO_DEG = 180.0 / 3.14159265358979323846;

// Below this cos(pitch) the view is treated as straight up or down. A float quaternion for an
// exact 90 degrees leaves about 1e-7 here; the margin keeps that case deterministic.
constexpr double GIMBAL_COS = 1e-6;

float Normalize(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0) d += 360.0;
  const auto f = static_cast<float>(d);
  if (std::isnan(f)) return f;
  // Rounding to float can land exactly on 360, and fmod can give -0.
  if (f >= 360.0f || f == 0.0f) return 0.0f;
  return f;
}

}  // namespace

float NormalizeAngle360(float degrees) {
  return Normalize(degrees);
}

glm::quat QuatFromEuler(const glm::vec3& degrees) {
  // Composed in double so that exact angles (90, 180) come out as clean as float allows.
  const double hx = degrees.x * DEG_TO_RAD * 0.5;
  const double hy = degrees.y * DEG_TO_RAD * 0.5;
  const double hz = degrees.z * DEG_TO_RAD * 0.5;
  const glm::dquat qx(std::cos(hx), std::sin(hx), 0.0, 0.0);
  const glm::dquat qy(std::cos(hy), 0.0, std::sin(hy), 0.0);
  const glm::dquat qz(std::cos(hz), 0.0, 0.0, std::sin(hz));
  const glm::dquat q = qy * qx * qz;
  return glm::quat(static_cast<float>(q.w), static_cast<float>(q.x), static_cast<float>(q.y),
                   static_cast<float>(q.z));
}

glm::vec3 EulerFromQuat(const glm::quat& qf) {
  glm::dquat q(qf.w, qf.x, qf.y, qf.z);
  const double len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  if (!(len > 0.0)) return glm::vec3(0.0f);
  q = q * (1.0 / len);
  const double w = q.w, x = q.x, y = q.y, z = q.z;

  // Rotation matrix elements, m[column][row].
  const double m00 = 1 - 2 * (y * y + z * z);
  const double m02 = 2 * (x * z - w * y);
  const double m10 = 2 * (x * y - w * z);
  const double m12 = 2 * (y * z + w * x);
  const double m20 = 2 * (x * z + w * y);
  const double m21 = 2 * (y * z - w * x);
  const double m22 = 1 - 2 * (x * x + y * y);

  // Forward (third column) = (cos p sin yaw, -sin p, cos p cos yaw).
  const double cosPitch = std::sqrt(m20 * m20 + m22 * m22);
  double pitch;
  double yaw;
  if (cosPitch < GIMBAL_COS) {
    pitch = m21 < 0 ? 90.0 : -90.0;
    yaw = 0.0;
  } else {
    pitch = std::atan2(-m21, cosPitch) * RAD_TO_DEG;
    yaw = std::atan2(m20, m22) * RAD_TO_DEG;
  }
  // Roll from Ry(-yaw) * M = Rx(pitch) * Rz(roll), whose first column is (cos r, ., .) and whose
  // second column starts with -sin r. These entries stay well conditioned near the poles, so the
  // three angles always rebuild the same rotation even when yaw itself is poorly determined.
  const double cy = std::cos(yaw * DEG_TO_RAD);
  const double sy = std::sin(yaw * DEG_TO_RAD);
  const double roll = std::atan2(-(cy * m10 - sy * m12), cy * m00 - sy * m02) * RAD_TO_DEG;
  return glm::vec3(Normalize(pitch), Normalize(yaw), Normalize(roll));
}

}  // namespace engine
