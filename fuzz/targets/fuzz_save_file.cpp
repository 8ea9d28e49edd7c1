// The save-file reader: any text must give a record or an error, never a crash; and the
// streaming reader and writer must agree with the JSON-tree ones they replace.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "game/persistence/JsonData.h"
#include "tests/support/SaveTextReference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::Quiet();
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto record = tessera::JsonData::FromJson(text, "fuzz.json");
  auto reference = tessera::JsonData::FromJsonReference(text, "fuzz.json");
  if (record.Ok() != reference.Ok()) std::abort();
  if (!record) {
    if (record.ErrorMessage() != reference.ErrorMessage()) std::abort();
    return 0;
  }
  // What was accepted must also be usable: written back and shown in logs.
  const std::string written = record->ToJson();
  if (written != reference->ToJson() || written != testing_support::SaveTextReference(*record))
    std::abort();
  (void)record->ToString();
  (void)record->IsDefault();
  return 0;
}
