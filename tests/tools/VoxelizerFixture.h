// Small voxelizer sources built in code (boxes, cavities, one texel colour per box) and a fixture
// that runs the tool on them in a fresh engine.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/image/Image.h"
#include "engine/render/Mesh.h"
#include "game/model/CubeController.h"
#include "support/EngineFixture.h"
#include "voxelizer/TextureSampler.h"
#include "voxelizer/SourceSurface.h"
#include "voxelizer/VoxelizerScene.h"

namespace voxelizer_tests {

// Boxes in one mesh; box i samples texel i of a one-row texture (or material i when untextured).
class SourceBuilder {
 public:
  // Returns the texel index of the new colour.
  int AddColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    colors_.push_back({r, g, b, a});
    return static_cast<int>(colors_.size()) - 1;
  }
  // An outward-facing box; `inward` turns its faces to look inside (a cavity's walls).
  SourceBuilder& Box(const glm::vec3& min, const glm::vec3& max, int color, bool inward = false) {
    const auto cube = engine::MakeCubeMesh();
    const auto base = static_cast<uint32_t>(positions_.size());
    const glm::vec3 center = (min + max) * 0.5f;
    const glm::vec3 size = max - min;
    const float u = (static_cast<float>(color) + 0.5f) / static_cast<float>(std::max<size_t>(colors_.size(), 1));
    for (const glm::vec3& p : cube->Positions()) {
      positions_.push_back(center + p * size);
      uvs_.push_back({u, 0.5f});
    }
    const auto& idx = cube->Indices();
    for (size_t i = 0; i < idx.size(); i += 3) {
      indices_.push_back(base + idx[i]);
      indices_.push_back(base + idx[inward ? i + 2 : i + 1]);
      indices_.push_back(base + idx[inward ? i + 1 : i + 2]);
      triangleMaterial_.push_back(static_cast<uint32_t>(color));
    }
    return *this;
  }

  // textured: one texture holding every colour; otherwise one untextured material per colour.
  [[nodiscard]] voxelizer::SourceMesh Build(bool textured = true) const {
    voxelizer::SourceMesh s;
    s.mesh = std::make_shared<engine::Mesh>("source");
    s.mesh->SetPositions(positions_);
    s.mesh->SetUvs(uvs_);
    s.mesh->SetIndices(indices_);
    if (textured) {
      engine::Image image(static_cast<int>(colors_.size()), 1, 4);
      for (size_t i = 0; i < colors_.size(); ++i) image.SetPixelBytes(static_cast<int>(i), 0, colors_[i]);
      s.materials.push_back({"texture", engine::Color::White(), std::make_shared<engine::Texture>(image)});
      s.triangleMaterial.assign(indices_.size() / 3, 0);
    } else {
      for (const auto& c : colors_) s.materials.push_back({"plain", engine::FromRGBA8(c[0], c[1], c[2], c[3]), nullptr});
      s.triangleMaterial = triangleMaterial_;
    }
    return s;
  }

 private:
  std::vector<std::array<uint8_t, 4>> colors_;
  std::vector<glm::vec3> positions_;
  std::vector<glm::vec2> uvs_;
  std::vector<uint32_t> indices_;
  std::vector<uint32_t> triangleMaterial_;
};

class VoxelizerFixture : public testing_support::EngineFixture {
 protected:
  // Hides gtest's trap for a misspelt SetUp on purpose: a different call, with arguments.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
  voxelizer::VoxelizerSetup Setup(const voxelizer::SourceMesh& source, voxelizer::VoxelizerOptions options = {}) {
    source_ = source;  // the mesh must outlive the run
    return voxelizer::BuildVoxelizer(scene(), source_, options);
  }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
  // Builds and runs to the end; fails the test when the tool does not finish.
  voxelizer::VoxelizationTest* Run(const voxelizer::SourceMesh& source, voxelizer::VoxelizerOptions options = {}) {
    const auto setup = Setup(source, std::move(options));
    auto run = voxelizer::RunVoxelizer(*engine, setup);
    EXPECT_TRUE(run.Ok()) << (run.Ok() ? "" : run.ErrorMessage());
    return setup.tool;
  }

  // Removes a finished run's model and tool, so that the next scan meets only its own source.
  void Discard(voxelizer::VoxelizationTest* tool) {
    scene().DestroyImmediate(tool->parent.Get());
    scene().DestroyImmediate(tool->Owner());
    Step();
  }

  // Every cube of the model, group by group, in child order.
  static std::vector<tessera::CubeController*> Cubes(const voxelizer::VoxelizationTest& tool) {
    return tool.parent->GetComponentsInChildren<tessera::CubeController>(true);
  }

  voxelizer::SourceMesh source_;
};

}  // namespace voxelizer_tests
