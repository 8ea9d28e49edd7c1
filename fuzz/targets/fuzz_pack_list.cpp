// The packs file: any text must give packs or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "game/gallery/PackList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::Quiet();
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)tessera::ParsePackList(text, "fuzz-packs.json");
  return 0;
}
