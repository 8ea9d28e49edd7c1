// The model-asset loader: any bytes must give a valid model or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzSupport.h"
#include "game/model/ModelAsset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::Quiet();
  auto asset = tessera::ModelAsset::Decode(std::span<const uint8_t>(data, size), "fuzz.model");
  if (asset) {
    // The game walks an accepted model right away; these touch every index it holds.
    (void)asset->Validate("fuzz.model");
    (void)asset->CubeCount();
    (void)asset->MaxNumberIndex();
    (void)asset->Encode();
  }
  return 0;
}
