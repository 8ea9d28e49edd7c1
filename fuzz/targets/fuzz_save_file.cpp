// The save-file reader: any text must give a record or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "game/persistence/JsonData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::Quiet();
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto record = tessera::JsonData::FromJson(text, "fuzz.json");
  if (record) {
    // What was accepted must also be usable: written back and shown in logs.
    (void)record->ToJson();
    (void)record->ToString();
    (void)record->IsDefault();
  }
  return 0;
}
