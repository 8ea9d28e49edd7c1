// Source meshes the mesh-import fuzz target (fuzz/) found: each must be refused with an error
// that names the file, not crash the tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "voxelizer/MeshImporter.h"

namespace voxelizer_tests {
namespace {

TEST(MeshImportFuzzRegression, FaceIndexOutOfRangeIsAnError) {
  // Beside this file; CMake passes sources by absolute path.
  const std::string path =
      (std::filesystem::path(TESSERA_TESTS_SOURCE_DIR) / "tools" / "fuzz" / "index-out-of-range.obj").string();
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  voxelizer::ImportReport report;
  auto mesh = voxelizer::ImportModel(path, {}, &report);
  ASSERT_FALSE(mesh);
  EXPECT_NE(mesh.ErrorMessage().find(path), std::string::npos) << mesh.ErrorMessage();
  EXPECT_NE(mesh.ErrorMessage().find("out of range"), std::string::npos) << mesh.ErrorMessage();
}

}  // namespace
}  // namespace voxelizer_tests
