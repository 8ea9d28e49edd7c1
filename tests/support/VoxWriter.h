// Writes small voxel-editor (.vox) files for tests: models with their voxels, an optional
// palette and optional translations (a scene graph of one group holding a transform and shape
// per model). Also the means to break them (raw chunks, truncation).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace testing_support {

// Models, colours and options collect in public fields, and Bytes() serialises them anew on each
// call without changing them, so a test can alter a field and write again. The chunks go into one
// buffer first, because the MAIN header in front of them needs their total length. Voxels are not
// checked against their model's size, so a test can also write a file that a reader must refuse.
class VoxWriter {
 public:
  struct Voxel {
    uint8_t x, y, z, colorIndex;
  };
  struct VoxModel {
    glm::ivec3 size{1};
    std::vector<Voxel> voxels;
    glm::ivec3 translation{0};
  };

  // The reference points into the vector, so a later AddModel() may reallocate and leave it
  // dangling; finish one model before adding the next.
  VoxModel& AddModel(glm::ivec3 size) {
    models.push_back({size, {}, {}});
    return models.back();
  }
  // Fills a box of a model with one colour index.
  static void Fill(VoxModel& m, glm::ivec3 lo, glm::ivec3 hi, uint8_t colorIndex) {
    // Both corners are included: {0, 0, 0} to {3, 3, 1} appends 4 x 4 x 2 = 32 voxels. Nothing is
    // replaced, so overlapping fills leave a cell listed twice.
    for (int x = lo.x; x <= hi.x; ++x)
      for (int y = lo.y; y <= hi.y; ++y)
        for (int z = lo.z; z <= hi.z; ++z)
          m.voxels.push_back({static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(z), colorIndex});
  }
  // Colour index i (1..255) as 0xAABBGGRR.
  void SetColor(int index, uint32_t abgr) {
    // Only the first call fills the table with opaque grey; later calls find it at 256 entries and
    // keep the colours already set.
    palette.resize(256, 0xff808080u);
    palette[static_cast<size_t>(index - 1)] = abgr;
  }

  [[nodiscard]] std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> children;
    for (const VoxModel& m : models) {
      std::vector<uint8_t> size;
      I32(size, m.size.x), I32(size, m.size.y), I32(size, m.size.z);
      Chunk(children, "SIZE", size);
      std::vector<uint8_t> xyzi;
      I32(xyzi, static_cast<int32_t>(m.voxels.size()));
      for (const Voxel& v : m.voxels) xyzi.insert(xyzi.end(), {v.x, v.y, v.z, v.colorIndex});
      Chunk(children, "XYZI", xyzi);
    }
    if (!palette.empty()) {
      std::vector<uint8_t> rgba;
      // A shorter palette assigned directly is padded with zeros, so the chunk still holds 256
      // entries.
      for (size_t i = 0; i < 256; ++i) U32(rgba, i < palette.size() ? palette[i] : 0);
      Chunk(children, "RGBA", rgba);
    }
    // Translations are written only in this branch; without the scene graph they never reach the
    // file.
    if (sceneGraph) {
      // 0: root transform -> 1: group -> per model a transform (2 + 2k) -> a shape (3 + 2k).
      Transform(children, 0, 1, {});
      std::vector<uint8_t> group;
      I32(group, 1), I32(group, 0), I32(group, static_cast<int32_t>(models.size()));
      for (size_t k = 0; k < models.size(); ++k) I32(group, static_cast<int32_t>(2 + 2 * k));
      Chunk(children, "nGRP", group);
      for (size_t k = 0; k < models.size(); ++k) {
        const glm::ivec3 t = models[k].translation;
        Transform(children, static_cast<int>(2 + 2 * k), static_cast<int>(3 + 2 * k),
                  std::to_string(t.x) + " " + std::to_string(t.y) + " " + std::to_string(t.z));
        std::vector<uint8_t> shape;
        I32(shape, static_cast<int32_t>(3 + 2 * k)), I32(shape, 0), I32(shape, 1), I32(shape, static_cast<int32_t>(k)),
            I32(shape, 0);
        Chunk(children, "nSHP", shape);
      }
    }
    // Appended as they are, so they need their own chunk headers; MAIN's size below counts them
    // too.
    children.insert(children.end(), extraChunks.begin(), extraChunks.end());
    std::vector<uint8_t> out = {'V', 'O', 'X', ' '};
    I32(out, 150);
    out.insert(out.end(), {'M', 'A', 'I', 'N'});
    // MAIN has no content of its own, hence the 0; its second size is that of the children.
    I32(out, 0);
    I32(out, static_cast<int32_t>(children.size()));
    out.insert(out.end(), children.begin(), children.end());
    return out;
  }

  static void I32(std::vector<uint8_t>& out, int32_t v) { U32(out, static_cast<uint32_t>(v)); }
  // Low byte first whatever the host's byte order: the colour 0xff0000ff becomes ff 00 00 ff, that
  // is red, green, blue, alpha.
  static void U32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  static void Chunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& content) {
    out.insert(out.end(), id, id + 4);
    I32(out, static_cast<int32_t>(content.size()));
    I32(out, 0);
    out.insert(out.end(), content.begin(), content.end());
  }

  std::vector<VoxModel> models;
  std::vector<uint32_t> palette;  // empty: the default palette
  bool sceneGraph = false;
  std::vector<uint8_t> extraChunks;

 private:
  static void String(std::vector<uint8_t>& out, const std::string& s) {
    I32(out, static_cast<int32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  static void Transform(std::vector<uint8_t>& out, int id, int child, const std::string& translation) {
    std::vector<uint8_t> c;
    I32(c, id), I32(c, 0), I32(c, child), I32(c, -1), I32(c, 0), I32(c, 1);
    if (translation.empty()) {
      I32(c, 0);
    } else {
      I32(c, 1);
      String(c, "_t");
      String(c, translation);
    }
    Chunk(out, "nTRN", c);
  }
};

}  // namespace testing_support
