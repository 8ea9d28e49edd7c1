// The per-model save record (which cubes are painted, and per colour group its colour and
// painted cubes) and its JSON form.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/base/Result.h"
#include "engine/io/Files.h"
#include "engine/math/Color.h"

namespace tessera {

struct ColoredObjectIndex {
  int parentSiblingIndex = 0;   // the colour group's child index under the root
  int currentSiblingIndex = 0;  // the cube's child index within the group
  friend bool operator==(const ColoredObjectIndex&, const ColoredObjectIndex&) = default;
};

struct ColoredObject {
  int siblingIndex = 0;
  engine::Color paintedColor{0, 0, 0, 0};
  std::vector<int> listColored;

  ColoredObject() = default;
  ColoredObject(std::vector<int> colored, int sibling, engine::Color color)
      : siblingIndex(sibling), paintedColor(color), listColored(std::move(colored)) {}
  void SetColor(const engine::Color& color) { paintedColor = color; }
  friend bool operator==(const ColoredObject&, const ColoredObject&) = default;
};

class JsonData {
 public:
  static constexpr int DEFAULT_PACKINDEX = 0;
  static constexpr int DEFAULT_MODELINDEX = 0;
  static constexpr int DEFAULT_COUNT = 0;

  int modelIndex = DEFAULT_MODELINDEX;
  int packModelIndex = DEFAULT_PACKINDEX;
  // Missing lists (std::nullopt) are written as empty arrays.
  std::optional<std::vector<ColoredObjectIndex>> listColoredObjectIndex;
  std::optional<std::vector<ColoredObject>> listColorObject;

  [[nodiscard]] bool IsDefault() const;
  [[nodiscard]] std::string ToString() const;
  // The text a JSON tree of the record dumps with an indent of 4, written straight out.
  [[nodiscard]] std::string ToJson() const;
  // Parses a record; wrong types or malformed text are an error naming `source`.
  static engine::Result<JsonData> FromJson(const std::string& text, const std::string& source);
  // The same through a JSON tree. FromJson hands it the rare text that is JSON but not quite a
  // save record (where repeated keys decide which fault counts); tests check FromJson against it.
  static engine::Result<JsonData> FromJsonReference(const std::string& text, const std::string& source);

  // What ReadFromFile found.
  enum class FileState {
    Missing,        // no file (or an empty one): a new record
    Read,           // read as it was
    Held,           // there but unreadable (a folder, a FIFO, an I/O error): left as it is and
                    // held, so no save replaces it; a new record
    KeptAside,      // damaged: moved aside under a name of its own; a new record
    CopyKeptAside,  // readable but inconsistent (painted cubes and no group list): the record is
                    // used, and a copy of the file as it was went aside
  };

  // Writes the whole file atomically; a held file is not replaced.
  engine::Result<void> WriteToFile(const std::string& filePath) const;
  // A missing or empty file gives a new record. An unreadable one is held, a damaged one (or
  // one larger than `maxBytes`) is moved aside; both are logged and give a new record.
  static JsonData ReadFromFile(const std::string& filePath, size_t maxBytes = engine::files::DEFAULT_READ_LIMIT,
                               FileState* state = nullptr);
};

}  // namespace tessera
