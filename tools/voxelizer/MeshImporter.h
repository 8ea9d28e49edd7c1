// MeshImporter: a textured triangle mesh from a model file (OBJ+MTL, glTF 1/2, B3D, FBX and the
// other formats assimp reads) as one SourceMesh in our world convention: the node hierarchy
// flattened, x mirrored (the formats are right-handed, our world is left-handed) with the winding
// kept front-facing, turned so that the chosen axis points up, and moved so that its pivot lies at
// the bottom centre. Diffuse textures come from files beside the model or from embedded data.
// Does not voxelize and does not keep animations, bones or lights.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Result.h"
#include "voxelizer/SourceSurface.h"

namespace voxelizer {

enum class UpAxis { PosY, NegY, PosZ, NegZ, PosX, NegX };

struct ImportOptions {
  UpAxis up = UpAxis::PosY;  // the source's axis that points up
  float yawDegrees = 0;      // then a turn about the vertical (+z toward +x)
  bool recenter = true;      // pivot at the bottom centre of the bounds
  // A texture file for the materials that name none (formats whose textures are chosen by the
  // program that shows them, like B3D characters); empty: none.
  std::string texture;
};

// "y", "-y", "z", "-z", "x", "-x".
engine::Result<UpAxis> ParseUpAxis(const std::string& text);

struct ImportReport {
  size_t meshCount = 0;
  size_t triangleCount = 0;
  size_t texturedMaterials = 0;
  std::vector<std::string> warnings;  // missing texture files and the like; the import goes on
};

engine::Result<SourceMesh> ImportModel(const std::string& path, const ImportOptions& options = {},
                                       ImportReport* report = nullptr);

// Refuses a file whose header claims more elements than its size can hold (PLY), before any
// reader allocates for them.
engine::Result<void> CheckDeclaredSizes(const std::string& path);

// Decodes PNG, JPEG, TGA, BMP (what model files refer to) into an RGBA image, bottom row first.
engine::Result<engine::Image> DecodeTextureImage(const std::vector<uint8_t>& bytes,
                                                 const std::string& source);

}  // namespace voxelizer
