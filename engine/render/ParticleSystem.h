// ParticleSystem: a deterministic CPU effect (bursts, rate, loop) simulated each frame in world
// space, fading and shrinking. Does not draw: the render world passes its quads to the renderer.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Random.h"
#include "engine/render/Material.h"

namespace engine {

class RenderWorld;

struct Particle {
  glm::vec3 position{0.0f};  // world space
  glm::vec3 velocity{0.0f};
  float age = 0;
  float lifetime = 1;
  float startSize = 0.1f;
  Color startColor = Color::White();
};

class ParticleSystem final : public Component {
 public:
  // Settings, read when particles are emitted (so a new startColor colours the next ones).
  Color startColor = Color::White();
  float startLifetime = 0.5f;  // seconds
  float startSpeed = 1.5f;     // world units per second, scaled by a random factor in [0, 1]
  float startSize = 0.08f;     // world units
  float endSizeScale = 0.25f;  // size at the end of life, as a fraction of the start size
  float gravity = 0;           // downward acceleration, world units per second squared
  float shapeRadius = 0;       // particles start anywhere within this distance of the object
  int burstCount = 12;         // emitted at the start of every cycle
  float rateOverTime = 0;      // emitted per second while emitting
  float duration = 1;          // seconds per cycle
  bool loop = false;           // start a new cycle (and burst) at the end of each
  bool playOnEnable = false;
  int maxParticles = 1000;  // emission stops at this many live particles
  MaterialPtr material;     // optional: how the renderer draws the quads
  uint32_t randomSeed = 1;  // same seed and same frames: same particles

  ParticleSystem() = default;
  ~ParticleSystem() override;

  // Starts a cycle now, with its burst. Calling it again while playing restarts the cycle (a new
  // burst where the object now is); live particles carry on.
  void Play();
  // Stops emitting; live particles fade out as usual unless `clear`.
  void Stop(bool clear = false);
  // Emitting, or (for a cycle that ended without looping) still showing particles.
  [[nodiscard]] bool IsPlaying() const;
  // Particles alive or emission running.
  [[nodiscard]] bool IsAlive() const { return emitting_ || !particles_.empty(); }
  // Removes every live particle at once (emission state unchanged).
  void Clear() { particles_.clear(); }
  // Emits `count` particles now, outside the cycle.
  void Emit(int count);

  // Advances the effect by dt seconds; the engine calls it every frame with the frame time.
  void Simulate(float dt);

  [[nodiscard]] const std::vector<Particle>& Particles() const { return particles_; }
  [[nodiscard]] int ParticleCount() const { return static_cast<int>(particles_.size()); }
  // A particle's colour now: its start colour with alpha fading linearly to zero over its life.
  [[nodiscard]] Color ColorOf(const Particle& p) const;
  // A particle's size now: from its start size to endSizeScale times that.
  [[nodiscard]] float SizeOf(const Particle& p) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  friend class RenderWorld;

  void EmitAt(const glm::vec3& origin, int count, float age);

  std::vector<Particle> particles_;
  RandomGenerator random_;
  bool seeded_ = false;
  bool playing_ = false;   // Play called and not stopped
  bool emitting_ = false;  // within a cycle
  float cycleTime_ = 0;
  float rateCarry_ = 0;  // fractional particles owed by rateOverTime

  RenderWorld* world_ = nullptr;
  uint32_t slot_ = 0;
};

}  // namespace engine
