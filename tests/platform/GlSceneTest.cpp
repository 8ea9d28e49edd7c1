// The GL renderer drawing scenes headless: flat-lit cubes, "_Color" overrides, number faces under
// painted ones, forced levels of detail, particles, and batching of many cubes.
#include <gtest/gtest.h>

#include <set>

#include "engine/render/LODGroup.h"
#include "engine/render/MeshCombine.h"
#include "engine/render/ParticleSystem.h"
#include "tests/platform/GlTestSupport.h"

namespace platform_tests {
namespace {

using engine::Color;
using engine::Material;
using engine::MaterialKind;

class GlSceneTest : public HeadlessGlTest {};

// Where the three visible faces of a unit cube at the origin land on a 256 x 256 screen seen
// from pitch 20, yaw 45 with orthographic size 1.5 (the camera stands on the -x, -z side): the
// top above the centre, the -x face to the left below it and the -z face to the right.
constexpr int CENTER = 128;
constexpr int TOP_Y = 128 + 50;
constexpr int SIDE_Y = 128 - 25;
constexpr int LEFT_X = 128 - 30;
constexpr int RIGHT_X = 128 + 30;

TEST_F(GlSceneTest, LitCubeShowsThreeDistinctShadesOfItsColourOnTheBackground) {
  MakeCamera(1.5f);
  auto material = std::make_shared<Material>("red", MaterialKind::Lit, Color{0.9f, 0.1f, 0.1f, 1});
  MakeRenderer(engine::MakeCubeMesh(), material);

  auto image = context->RenderFrameToImage();
  ASSERT_TRUE(image.Ok()) << image.ErrorMessage();
  KeepPicture(*image, "lit_cube.png");

  EXPECT_TRUE(Near(*image, 5, 5, BACKGROUND, 1)) << Describe(*image, 5, 5);
  const auto top = Px(*image, CENTER, TOP_Y);
  const auto left = Px(*image, LEFT_X, SIDE_Y);
  const auto right = Px(*image, RIGHT_X, SIDE_Y);
  std::set<int> reds{top[0], left[0], right[0]};
  EXPECT_EQ(reds.size(), 3u) << "top " << top[0] << ", left " << left[0] << ", right " << right[0];
  for (const auto& face : {top, left, right}) {
    EXPECT_GT(face[0], 100);  // still clearly red
    EXPECT_LT(face[1], face[0] / 4);
    EXPECT_EQ(face[1], face[2]);
  }
  EXPECT_GT(top[0], left[0]);  // lit from above
}

TEST_F(GlSceneTest, ColorOverrideRecoloursOneRendererOfASharedMaterial) {
  MakeCamera(3.0f, 0, 0);
  auto material = std::make_shared<Material>("white", MaterialKind::Unlit, Color::White());
  auto mesh = engine::MakeCubeMesh();
  MakeRenderer(mesh, material, {-1.2f, 0, 0});
  auto* overridden = MakeRenderer(mesh, material, {1.2f, 0, 0});
  overridden->SetPropertyBlockColor(engine::COLOR_PROPERTY, Color::Green());

  auto image = context->RenderFrameToImage();
  ASSERT_TRUE(image.Ok()) << image.ErrorMessage();
  KeepPicture(*image, "color_override.png");
  // Size 3 over 256 pixels: 1.2 units is about 51 pixels from the centre.
  EXPECT_TRUE(Near(*image, CENTER - 51, CENTER, Color::White(), 1)) << Describe(*image, CENTER - 51, CENTER);
  EXPECT_TRUE(Near(*image, CENTER + 51, CENTER, Color::Green(), 1)) << Describe(*image, CENTER + 51, CENTER);

  // Recolouring the shared material reaches the renderer without an override only.
  material->SetColor(Color::Blue());
  image = context->RenderFrameToImage();
  ASSERT_TRUE(image.Ok());
  EXPECT_TRUE(Near(*image, CENTER - 51, CENTER, Color::Blue(), 1)) << Describe(*image, CENTER - 51, CENTER);
  EXPECT_TRUE(Near(*image, CENTER + 51, CENTER, Color::Green(), 1)) << Describe(*image, CENTER + 51, CENTER);
}

// A digit picture: a dark bar in the left half of an otherwise transparent texture.
std::shared_ptr<engine::Texture> BarTexture() {
  engine::Image image(16, 16, 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 6; ++x) image.SetPixel(x, y, Color{0.1f, 0.1f, 0.1f, 1});
  auto texture = std::make_shared<engine::Texture>(std::move(image), "bar");
  texture->SetFilter(engine::FilterMode::Point);
  return texture;
}

TEST_F(GlSceneTest, NumberFaceShowsItsDigitOnWhiteAndPaintedFaceWinsOnTheSamePlane) {
  // Looking straight at the -z face of a cube: number face and painted face on the same plane.
  MakeCamera(1.0f, 0, 0);
  auto numbers = std::make_shared<Material>("number 1", MaterialKind::Numbered, Color::White());
  numbers->SetMainTexture(BarTexture());
  auto faceMesh = engine::MakeCubeFaceMesh(engine::CubeFace::Back);
  MakeRenderer(faceMesh, numbers, {0, 0, 0}, "NumberFace");

  auto image = context->RenderFrameToImage();
  ASSERT_TRUE(image.Ok()) << image.ErrorMessage();
  KeepPicture(*image, "number_face.png");
  // u runs left to right as seen from outside: the bar is on the left.
  const auto bar = Px(*image, CENTER - 40, CENTER);
  const auto blank = Px(*image, CENTER + 40, CENTER);
  EXPECT_LT(bar[0], 60) << Describe(*image, CENTER - 40, CENTER);
  EXPECT_GT(blank[0], 200) << Describe(*image, CENTER + 40, CENTER);
  EXPECT_EQ(blank[0], blank[2]);  // white, not tinted

  // Painted geometry drawn before and after the number face, at several angles: it always wins.
  auto painted = std::make_shared<Material>("paint", MaterialKind::Lit, Color{0.2f, 0.6f, 0.9f, 1});
  painted->SetDepthBias(engine::PAINTED_DEPTH_BIAS);
  painted->SetRenderOrder(-1);
  MakeRenderer(faceMesh, painted, {0, 0, 0}, "PaintedFace");
  auto* camera = world().MainCamera();
  for (float yaw : {0.0f, 30.0f, -50.0f, 75.0f}) {
    for (int order : {-1, 1}) {
      painted->SetRenderOrder(order);
      camera->GetTransform().SetRotation(engine::QuatFromEuler({10, yaw, 0}));
      camera->GetTransform().SetPosition(camera->GetTransform().Rotation() * glm::vec3(0, 0, -20));
      image = context->RenderFrameToImage();
      ASSERT_TRUE(image.Ok());
      int numberPixels = 0, paintedPixels = 0;
      for (int y = 0; y < 256; y += 2)
        for (int x = 0; x < 256; x += 2) {
          const auto p = Px(*image, x, y);
          if (Near(*image, x, y, BACKGROUND, 2)) continue;
          if (p[2] > p[0] + 40) ++paintedPixels; else ++numberPixels;
        }
      EXPECT_GT(paintedPixels, 100) << "yaw " << yaw;
      EXPECT_EQ(numberPixels, 0) << "yaw " << yaw << ", order " << order;
      if (yaw == 75.0f && order == 1) KeepPicture(*image, "painted_over_number.png");
    }
  }
}

TEST_F(GlSceneTest, ForcedLevelOfDetailDrawsOnlyThatLevel) {
  MakeCamera(2.0f, 0, 0);
  auto mesh = engine::MakeCubeMesh();
  auto nearMaterial = std::make_shared<Material>("near", MaterialKind::Unlit, Color::Red());
  auto farMaterial = std::make_shared<Material>("far", MaterialKind::Unlit, Color::Yellow());
  auto* nearRenderer = MakeRenderer(mesh, nearMaterial, {0, 0, 0}, "Near");
  auto* farRenderer = MakeRenderer(mesh, farMaterial, {0, 0, 0}, "Far");
  auto* group = scene().CreateObject("Group")->AddComponent<engine::LODGroup>();
  group->SetLODs({engine::LOD(0.5f, {engine::Ref<engine::MeshRenderer>(nearRenderer)}),
                  engine::LOD(0.01f, {engine::Ref<engine::MeshRenderer>(farRenderer)})});

  for (auto [level, expected] : {std::pair{0, Color::Red()}, std::pair{1, Color::Yellow()}}) {
    group->ForceLOD(level);
    auto image = context->RenderFrameToImage();
    ASSERT_TRUE(image.Ok()) << image.ErrorMessage();
    EXPECT_TRUE(Near(*image, CENTER, CENTER, expected, 1)) << "level " << level << ": " << Describe(*image, CENTER, CENTER);
  }
}

TEST_F(GlSceneTest, ParticlesBlendOverTheBackground) {
  MakeCamera(1.0f, 0, 0);
  auto* particles = scene().CreateObject("Sparks")->AddComponent<engine::ParticleSystem>();
  particles->startColor = Color{1, 0.8f, 0.1f, 1};
  particles->startSpeed = 0;
  particles->startSize = 0.6f;
  particles->startLifetime = 10;
  particles->burstCount = 1;
  particles->Play();

  auto image = context->RenderFrameToImage();
  ASSERT_TRUE(image.Ok()) << image.ErrorMessage();
  KeepPicture(*image, "particle.png");
  const auto centre = Px(*image, CENTER, CENTER);
  EXPECT_GT(centre[0], 200) << Describe(*image, CENTER, CENTER);
  EXPECT_GT(centre[1], 150);
  EXPECT_TRUE(Near(*image, 5, 5, BACKGROUND, 1));  // a round dot: corners stay background
  EXPECT_EQ(renderer().DrawCallCount(), 1u);
}

// 20 000 cubes sharing one mesh and a few materials draw in one call per material; drawn one by
// one they take one call each. The merged mesh of all of them is a single call.
TEST_F(GlSceneTest, ManyCubesDrawInFewCallsAndMeshesUploadOncePerVersion) {
  MakeCamera(90.0f, 30, 45, {50, 0, 50}, 300);
  auto mesh = engine::MakeCubeMesh();
  std::vector<engine::MaterialPtr> materials;
  for (int i = 0; i < 4; ++i)
    materials.push_back(std::make_shared<Material>("m", MaterialKind::Lit, engine::HSVToRGB(i / 4.0f, 0.7f, 0.9f)));
  constexpr int SIDE = 100;  // 100 x 2 x 100 = 20 000 cubes
  for (int y = 0; y < 2; ++y)
    for (int z = 0; z < SIDE; ++z)
      for (int x = 0; x < SIDE; ++x)
        MakeRenderer(mesh, materials[static_cast<size_t>((x / 25 + z / 25) % 4)], {x, y, z});

  auto image = context->RenderFrameToImage();
  ASSERT_TRUE(image.Ok()) << image.ErrorMessage();
  KeepPicture(*image, "cubes_20000.png");
  EXPECT_EQ(renderer().DrawCallCount(), 4u);
  EXPECT_EQ(renderer().Stats().instances, 20000u);
  EXPECT_EQ(renderer().Stats().meshUploads, 1u);
  const auto instanced = *image;

  renderer().SetInstancing(false);
  image = context->RenderFrameToImage();
  ASSERT_TRUE(image.Ok());
  EXPECT_EQ(renderer().DrawCallCount(), 20000u);
  EXPECT_EQ(renderer().Stats().meshUploads, 1u);  // still the one upload
  EXPECT_EQ(*image, instanced);                   // the same picture either way
  renderer().SetInstancing(true);

  // An edited mesh is uploaded again, once.
  mesh->SetColors(std::vector<Color>(mesh->VertexCount(), Color::White()));
  image = context->RenderFrameToImage();
  image = context->RenderFrameToImage();
  EXPECT_EQ(renderer().Stats().meshUploads, 2u);
}

TEST_F(GlSceneTest, CacheDropsMeshesNoLongerDrawn) {
  MakeCamera(2.0f, 0, 0);
  auto material = std::make_shared<Material>("m", MaterialKind::Lit, Color::White());
  auto* renderer = MakeRenderer(engine::MakeCubeMesh(), material);
  ASSERT_TRUE(context->RenderFrameToImage().Ok());
  EXPECT_EQ(this->renderer().CachedMeshCount(), 1u);

  scene().DestroyImmediate(renderer->Owner());
  Step(static_cast<int>(platform::gl::GlRenderer::CACHE_KEEP_FRAMES) + 61);
  EXPECT_EQ(this->renderer().CachedMeshCount(), 0u);
}

TEST_F(GlSceneTest, MeshWithIndicesOutOfRangeIsSkippedWithAWarning) {
  MakeCamera(2.0f, 0, 0);
  auto bad = std::make_shared<engine::Mesh>("broken");
  bad->SetPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  bad->SetIndices({0, 1, 7});
  auto material = std::make_shared<Material>("m", MaterialKind::Unlit, Color::Red());
  MakeRenderer(bad, material);
  MakeRenderer(engine::MakeCubeMesh(), material, {0.5f, 0, 0});

  auto image = context->RenderFrameToImage();
  ASSERT_TRUE(image.Ok());
  EXPECT_TRUE(logs.Contains(engine::LogLevel::Warning, "broken"));
  EXPECT_TRUE(Near(*image, CENTER + 32, CENTER, Color::Red(), 1));  // the good cube still draws
}

}  // namespace
}  // namespace platform_tests
