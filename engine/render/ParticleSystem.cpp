#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderWorld.h"

namespace engine {

ParticleSystem::~ParticleSystem() {
  if (world_) world_->Unregister(*this);
}

void ParticleSystem::Play() {
  if (!seeded_) {
    random_.Seed(randomSeed);
    seeded_ = true;
  }
  playing_ = true;
  emitting_ = true;
  cycleTime_ = 0;
  rateCarry_ = 0;
  if (Owner()) EmitAt(GetTransform().Position(), burstCount, 0);
}

void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  emitting_ = false;
  if (clear) particles_.clear();
}

bool ParticleSystem::IsPlaying() const {
  return playing_ && (emitting_ || !particles_.empty());
}

void ParticleSystem::Emit(int count) {
  if (!seeded_) {
    random_.Seed(randomSeed);
    seeded_ = true;
  }
  if (Owner()) EmitAt(GetTransform().Position(), count, 0);
}

void ParticleSystem::EmitAt(const glm::vec3& origin, int count, float age) {
  const int room = std::max(maxParticles, 0) - ParticleCount();
  count = std::min(count, room);
  if (age >= std::max(startLifetime, 1e-3f)) return;  // born and gone within the frame
  for (int i = 0; i < count; ++i) {
    Particle p;
    p.position = origin + random_.InsideUnitSphere() * shapeRadius;
    // A point inside the ball, not on its surface, so that the puff is filled rather than a
    // hollow shell.
    p.velocity = random_.InsideUnitSphere() * startSpeed;
    p.lifetime = std::max(startLifetime, 1e-3f);
    p.startSize = startSize;
    p.startColor = startColor;
    // Emitted part-way through a frame: already `age` seconds old at its end.
    p.age = age;
    p.position += p.velocity * age;
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  if (dt < 0) dt = 0;
  // Age and move what exists, then emit: new particles start this frame at age 0.
  const glm::vec3 fall(0.0f, -gravity * dt, 0.0f);
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    p.velocity += fall;
    p.position += p.velocity * dt;
    ++i;
  }
  if (!emitting_ || !Owner()) return;

  const glm::vec3 origin = GetTransform().Position();
  const float cycle = std::max(duration, 1e-3f);
  float remaining = dt;
  // A long frame may cross several cycle ends; each looping one bursts again.
  while (remaining > 0 && emitting_) {
    const float step = std::max(0.0f, std::min(remaining, cycle - cycleTime_));
    if (rateOverTime > 0) {
      rateCarry_ += rateOverTime * step;
      const int whole = static_cast<int>(rateCarry_);
      rateCarry_ -= static_cast<float>(whole);
      EmitAt(origin, whole, remaining - step);
    }
    cycleTime_ += step;
    remaining -= step;
    if (cycleTime_ >= cycle) {
      if (loop) {
        cycleTime_ = 0;
        EmitAt(origin, burstCount, remaining);
      } else {
        emitting_ = false;
      }
    }
  }
}

Color ParticleSystem::ColorOf(const Particle& p) const {
  const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  Color c = p.startColor;
  c.a *= 1.0f - t;
  return c;
}

float ParticleSystem::SizeOf(const Particle& p) const {
  const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return p.startSize * (1.0f + (endSizeScale - 1.0f) * t);
}

void ParticleSystem::OnEnable() {
  GetEngine().Get<RenderWorld>().Register(*this);
  if (playOnEnable) Play();
}

void ParticleSystem::OnDisable() {
  // A hidden effect has nothing left to show when it is shown again.
  Stop(true);
  if (world_) world_->Unregister(*this);
}

void ParticleSystem::Update() {
  Simulate(GetEngine().time.deltaTime);
}

}  // namespace engine
