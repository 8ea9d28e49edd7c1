// The mesh importer on OBJ text (the format of most sources we voxelize): any file must give a
// mesh or an error, never a crash. Parsing is assimp's; what we check is our handling of
// whatever it hands back (empty meshes, missing normals or texture coordinates, odd materials).
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "voxelizer/MeshImporter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::Quiet();
  const std::string path = fuzz_support::ScratchFolder() + "/model.obj";
  fuzz_support::WriteFile(path, data, size);
  voxelizer::ImportReport report;
  (void)voxelizer::ImportModel(path, {}, &report);
  return 0;
}
