// Particle effects: the painting puff (a burst in the cube's colour where the cube is), its
// determinism over time, looping, stopping and what the draw list receives.
#include <gtest/gtest.h>

#include "RenderTestScene.h"
#include "engine/render/ParticleSystem.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class ParticleSystemTest : public testing_support::EngineFixture {
 protected:
  ParticleSystem* AddEffect(const std::string& name, uint32_t seed = 7) {
    auto* effect = scene().CreateObject(name)->AddComponent<ParticleSystem>();
    effect->randomSeed = seed;
    effect->burstCount = 10;
    effect->startLifetime = 0.5f;
    effect->duration = 0.5f;
    return effect;
  }
};

// Positions, colours and sizes of every live particle, in order.
std::vector<float> Snapshot(const ParticleSystem& effect) {
  std::vector<float> out;
  for (const Particle& p : effect.Particles()) {
    const Color c = effect.ColorOf(p);
    out.insert(out.end(), {p.position.x, p.position.y, p.position.z, c.r, c.a, effect.SizeOf(p)});
  }
  return out;
}

}  // namespace

TEST_F(ParticleSystemTest, BurstIsThePaintedCubesPuffAndFadesOut) {
  auto* puff = AddEffect("cubePainted");
  puff->GetTransform().SetPosition({1, 2, 3});
  puff->startColor = Color::Red();
  puff->Play();
  ASSERT_EQ(puff->ParticleCount(), 10);
  for (const Particle& p : puff->Particles()) {
    EXPECT_EQ(p.position, glm::vec3(1, 2, 3));
    EXPECT_EQ(puff->ColorOf(p), Color::Red());
  }
  EXPECT_TRUE(puff->IsPlaying());

  puff->Simulate(0.25f);
  for (const Particle& p : puff->Particles()) {
    EXPECT_LE(glm::length(p.position - glm::vec3(1, 2, 3)), puff->startSpeed * 0.25f + 1e-5f);
    EXPECT_NEAR(puff->ColorOf(p).a, 0.5f, 1e-5f);
    EXPECT_LT(puff->SizeOf(p), puff->startSize);
  }
  puff->Simulate(0.3f);
  EXPECT_EQ(puff->ParticleCount(), 0);
  EXPECT_FALSE(puff->IsPlaying()) << "a burst that is not looping ends with its particles";
}

TEST_F(ParticleSystemTest, SameSeedSameFramesSameParticles) {
  auto* a = AddEffect("a", 42);
  auto* b = AddEffect("b", 42);
  auto* other = AddEffect("other", 43);
  for (auto* effect : {a, b, other}) effect->rateOverTime = 30;
  for (auto* effect : {a, b, other}) effect->Play();
  // Through the engine's frames, which advance every effect by the same fixed step.
  Step(10);
  EXPECT_GT(a->ParticleCount(), 10) << "the rate adds particles after the burst";
  EXPECT_EQ(Snapshot(*a), Snapshot(*b));
  EXPECT_NE(Snapshot(*a), Snapshot(*other));
  // A restart in another place bursts there, and the run stays reproducible.
  a->GetTransform().SetPosition({5, 0, 0});
  b->GetTransform().SetPosition({5, 0, 0});
  a->Play();
  b->Play();
  Step(3);
  EXPECT_EQ(Snapshot(*a), Snapshot(*b));
}

TEST_F(ParticleSystemTest, LoopBurstsEveryCycleUntilStopped) {
  auto* marker = AddEffect("pointEffect");
  marker->loop = true;
  marker->startLifetime = 0.8f;
  marker->Play();
  marker->Simulate(0.4f);
  EXPECT_EQ(marker->ParticleCount(), 10);
  marker->Simulate(0.2f);  // the cycle ended at 0.5: a new burst, the first one lives on
  EXPECT_EQ(marker->ParticleCount(), 20);
  // One long frame crosses two cycle ends: both bursts happen, aged by when they happened,
  // while the older ones die.
  marker->Simulate(1.0f);
  ASSERT_EQ(marker->ParticleCount(), 20);
  float oldest = 0;
  for (const Particle& p : marker->Particles()) oldest = std::max(oldest, p.age);
  EXPECT_NEAR(oldest, 0.6f, 1e-4f);
  EXPECT_TRUE(marker->IsPlaying());

  marker->Stop();
  EXPECT_FALSE(marker->IsPlaying());
  EXPECT_TRUE(marker->IsAlive()) << "stopping lets the live ones fade";
  marker->Simulate(1.0f);
  EXPECT_FALSE(marker->IsAlive());
}

TEST_F(ParticleSystemTest, CapHidingAndTheDrawList) {
  auto* effect = AddEffect("effect");
  effect->burstCount = 5000;
  effect->maxParticles = 100;
  effect->Play();
  EXPECT_EQ(effect->ParticleCount(), 100);

  auto* camera = render_test::AddCamera(scene());
  DrawList list;
  engine->Get<RenderWorld>().BuildDrawList(*camera, list);
  ASSERT_EQ(list.particles.size(), 100u);
  ASSERT_EQ(list.particleBatches.size(), 1u);
  EXPECT_EQ(list.particleBatches[0].count, 100u);
  EXPECT_FLOAT_EQ(list.particles[0].size, effect->startSize);

  // Hiding the object hides the effect, and nothing old reappears when it is shown again.
  effect->Owner()->SetActive(false);
  engine->Get<RenderWorld>().BuildDrawList(*camera, list);
  EXPECT_TRUE(list.particles.empty());
  effect->Owner()->SetActive(true);
  EXPECT_EQ(effect->ParticleCount(), 0);
  EXPECT_FALSE(effect->IsPlaying());
}
