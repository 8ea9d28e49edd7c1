/*
 * Reads a voxel file in two stages. ParseVox first walks the flat list of chunks, collecting
 * models, palette entries and scene nodes; it then places the models, from node 0 down the graph,
 * or the first model alone when there is no node 0. Each chunk gets a ByteReader limited to its
 * own content, so a wrong count cannot read into the next chunk. Colours are looked up only in the
 * second stage, so an RGBA chunk counts even when it follows the voxels.
 */
#include "voxelizer/VoxReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <filesystem>
#include <map>
#include <optional>

#include "engine/io/Files.h"

namespace voxelizer {
namespace {

constexpr size_t MAX_VOX_FILE_BYTES = 512u * 1024u * 1024u;
constexpr int MAX_MODEL_SIDE = 2048;
constexpr int MAX_NODE_DEPTH = 64;

// Bounds-checked little-endian reads; after the first fault every read yields 0 and `fault`
// says what was missing.
class ByteReader {
 public:
  ByteReader(std::span<const uint8_t> bytes, size_t from, size_t to) : bytes_(bytes), pos_(from), end_(to) {}
  [[nodiscard]] bool Ok() const { return fault_.empty(); }
  [[nodiscard]] const std::string& Fault() const { return fault_; }
  [[nodiscard]] size_t Remaining() const { return Ok() ? end_ - pos_ : 0; }
  // Keeps the first reason only: reads after a fault yield zeros, and what they lead to would hide
  // the real cause.
  void Fail(std::string why) {
    if (fault_.empty()) fault_ = std::move(why);
    pos_ = end_;
  }
  // Compares n with what is left instead of adding it to pos_, so a huge length cannot wrap around
  // and pass. pos_ never goes beyond end_, which keeps the subtraction from wrapping too.
  bool Need(size_t n, const char* what) {
    if (!Ok()) return false;
    if (end_ - pos_ < n) {
      Fail(std::string("truncated ") + what);
      return false;
    }
    return true;
  }
  uint32_t U32(const char* what) {
    if (!Need(4, what)) return 0;
    uint32_t v = 0;
    // Takes the last byte first, whatever the machine's byte order: bytes 2C 01 00 00 build up to
    // 0x12C, which is 300.
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes_[pos_ + static_cast<size_t>(i)];
    pos_ += 4;
    return v;
  }
  int32_t I32(const char* what) { return static_cast<int32_t>(U32(what)); }
  uint8_t U8(const char* what) {
    if (!Need(1, what)) return 0;
    return bytes_[pos_++];
  }
  std::string Id() {
    if (!Need(4, "chunk id")) return {};
    std::string id(reinterpret_cast<const char*>(bytes_.data() + pos_), 4);
    pos_ += 4;
    return id;
  }
  std::string String(const char* what) {
    const uint32_t n = U32(what);
    if (!Need(n, what)) return {};
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return s;
  }
  std::map<std::string, std::string> Dict(const char* what) {
    std::map<std::string, std::string> d;
    const uint32_t n = U32(what);
    // Each pair takes at least its two lengths.
    if (Ok() && n > Remaining() / 8) {
      Fail(std::string("a ") + what + " claiming more entries than its chunk holds");
      return d;
    }
    // A key given twice keeps its last value. A string cut short ends the loop through Ok(), so
    // callers must look for the fault in the reader, not in the map, which may be partly filled.
    for (uint32_t i = 0; i < n && Ok(); ++i) {
      std::string key = String(what);
      d[key] = String(what);
    }
    return d;
  }
  [[nodiscard]] size_t Pos() const { return pos_; }
  void Seek(size_t pos) { pos_ = std::min(pos, end_); }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_;
  size_t end_;
  std::string fault_;
};

struct VoxModel {
  glm::ivec3 size{0};
  std::vector<std::array<uint8_t, 4>> voxels;  // x, y, z, colour index
};

struct Node {
  enum class Kind { Transform, Group, Shape } kind = Kind::Transform;
  std::vector<int> children;  // transform: one child; group: its children; shape: model ids
  glm::ivec3 translation{0};
  std::array<std::array<int, 3>, 3> rotation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

// Unpacks a signed swap of axes. Bits 0-1 and 2-3 name the column of the non-zero entry in rows 0
// and 1, row 2 takes the column left over, and bits 4 to 6 make rows 0 to 2 negative. For r = 17,
// first is 1, second 0 and third 2, with row 0 negative: x becomes -y and y becomes x, a quarter
// turn about z.
std::array<std::array<int, 3>, 3> DecodeRotation(uint8_t r) {
  std::array<std::array<int, 3>, 3> m{};
  const int first = r & 3;
  const int second = (r >> 2) & 3;
  const int third = 3 - first - second;
  // Two rows sharing a column, or a column of 3, make no rotation. Such a value, r = 0 for one,
  // gives the identity instead of refusing the file.
  if (first > 2 || second > 2 || first == second || third < 0 || third > 2) return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  m[0][first] = (r & 16) ? -1 : 1;
  m[1][second] = (r & 32) ? -1 : 1;
  m[2][third] = (r & 64) ? -1 : 1;
  return m;
}

glm::ivec3 Apply(const std::array<std::array<int, 3>, 3>& m, const glm::ivec3& v) {
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// The product turns a vector by b first and by a second, so the parent's rotation has to be passed
// as a.
std::array<std::array<int, 3>, 3> Multiply(const std::array<std::array<int, 3>, 3>& a,
                                           const std::array<std::array<int, 3>, 3>& b) {
  std::array<std::array<int, 3>, 3> m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
  return m;
}

std::optional<glm::ivec3> ParseTranslation(const std::string& text) {
  glm::ivec3 t(0);
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    size_t used = 0;
    try {
      t[i] = std::stoi(text.substr(pos), &used);
    } catch (...) {
      return std::nullopt;
    }
    // The limit also keeps the sums made down the node chain far from overflowing an int: 65
    // levels of 100000 come to 6.5 million.
    if (t[i] < -100000 || t[i] > 100000) return std::nullopt;
    pos += used;
  }
  return t;
}

engine::Color ColorOf(uint32_t rgba) {
  return engine::Color{static_cast<float>(rgba & 0xff) / 255.0f,
                       static_cast<float>((rgba >> 8) & 0xff) / 255.0f,
                       static_cast<float>((rgba >> 16) & 0xff) / 255.0f,
                       static_cast<float>((rgba >> 24) & 0xff) / 255.0f};
}

}  // namespace

const std::vector<uint32_t>& DefaultVoxPalette() {
  // Colour index 1 to 215: a 6-level cube of red, green and blue (blue changing fastest, from full
  // down), black left out; then ten-step ramps of blue, green, red and grey. Stored 0xAABBGGRR.
  static const std::vector<uint32_t> palette = [] {
    std::vector<uint32_t> p(256, 0);
    const uint32_t levels[6] = {0xff, 0xcc, 0x99, 0x66, 0x33, 0x00};
    size_t i = 1;
    for (uint32_t r : levels)
      for (uint32_t g : levels)
        for (uint32_t b : levels)
          if ((r | g | b) != 0 && i < 216) p[i++] = 0xff000000u | (b << 16) | (g << 8) | r;
    const uint32_t ramp[10] = {0xee, 0xdd, 0xbb, 0xaa, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    // The cube has filled entries 1 to 215; three ramps of ten take 216 to 245 and grey takes 246
    // to 255, exactly the end of the 256 entries.
    for (int shift : {16, 8, 0})
      for (uint32_t v : ramp) p[i++] = 0xff000000u | (v << shift);
    for (uint32_t v : ramp) p[i++] = 0xff000000u | (v << 16) | (v << 8) | v;
    return p;
  }();
  return palette;
}

bool IsVoxFile(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".vox";
}

engine::Result<VoxGrid> ParseVox(std::span<const uint8_t> bytes, const std::string& source) {
  const auto fail = [&](const std::string& why) { return engine::MakeError("'" + source + "': " + why); };
  if (bytes.size() < 8 || std::memcmp(bytes.data(), "VOX ", 4) != 0) return fail("not a .vox file (no \"VOX \" header)");
  ByteReader top(bytes, 4, bytes.size());
  top.U32("version");
  if (top.Id() != "MAIN") return fail("no MAIN chunk after the header");
  const uint32_t mainContent = top.U32("MAIN chunk");
  const uint32_t mainChildren = top.U32("MAIN chunk");
  // Content has to fit before childrenFrom is worked out, or the subtraction from the file size
  // below would wrap to a huge number.
  if (!top.Ok() || mainContent > top.Remaining()) return fail("truncated MAIN chunk");
  const size_t childrenFrom = top.Pos() + mainContent;
  if (mainChildren > bytes.size() - childrenFrom) return fail("truncated: MAIN claims " + std::to_string(mainChildren) +
                                                              " bytes of chunks, the file holds " +
                                                              std::to_string(bytes.size() - childrenFrom));

  std::vector<VoxModel> models;
  std::map<int, Node> nodes;
  std::vector<uint32_t> palette = DefaultVoxPalette();
  size_t totalVoxels = 0;
  ByteReader chunks(bytes, childrenFrom, childrenFrom + mainChildren);
  while (chunks.Ok() && chunks.Remaining() > 0) {
    const std::string id = chunks.Id();
    const uint32_t content = chunks.U32("chunk header");
    const uint32_t children = chunks.U32("chunk header");
    if (!chunks.Ok()) break;
    // children is compared with what content leaves over; adding the two 32-bit counts first could
    // wrap and pass.
    if (content > chunks.Remaining() || children > chunks.Remaining() - content)
      return fail("chunk " + id + " claims more bytes than the file holds");
    const size_t from = chunks.Pos();
    ByteReader c(bytes, from, from + content);
    if (id == "SIZE") {
      VoxModel m;
      m.size = {c.I32("SIZE"), c.I32("SIZE"), c.I32("SIZE")};
      if (!c.Ok()) return fail(c.Fault());
      for (int a = 0; a < 3; ++a)
        if (m.size[a] < 1 || m.size[a] > MAX_MODEL_SIDE)
          return fail("model size " + std::to_string(m.size[a]) + " is outside 1.." + std::to_string(MAX_MODEL_SIDE));
      models.push_back(std::move(m));
    } else if (id == "XYZI") {
      // Voxels belong to the model of the latest SIZE chunk, and a model that already has some
      // takes no second list.
      if (models.empty() || !models.back().voxels.empty()) return fail("XYZI chunk without its SIZE chunk");
      const uint32_t count = c.U32("XYZI");
      // A voxel takes four bytes. Checking the count before the resize keeps a small file from
      // asking for a huge allocation.
      if (!c.Ok() || count > c.Remaining() / 4)
        return fail("XYZI claims " + std::to_string(count) + " voxels, more than its chunk holds");
      totalVoxels += count;
      if (totalVoxels > MAX_VOX_CELLS)
        return fail("too big: more than " + std::to_string(MAX_VOX_CELLS) + " voxels");
      VoxModel& m = models.back();
      m.voxels.resize(count);
      for (auto& v : m.voxels) {
        for (auto& b : v) b = c.U8("XYZI");
        if (v[0] >= m.size.x || v[1] >= m.size.y || v[2] >= m.size.z) return fail("a voxel lies outside its model");
      }
    } else if (id == "RGBA") {
      if (content < 1024) return fail("truncated RGBA chunk");
      // Entry k of the chunk is colour index k + 1, as index 0 means empty; the 256th entry is
      // left unread.
      for (size_t k = 0; k < 255; ++k) palette[k + 1] = c.U32("RGBA");
    } else if (id == "nTRN" || id == "nGRP" || id == "nSHP") {
      Node node;
      const int nodeId = c.I32(id.c_str());
      c.Dict("node attributes");
      if (id == "nTRN") {
        node.kind = Node::Kind::Transform;
        node.children.push_back(c.I32("nTRN"));
        c.I32("nTRN");  // reserved
        c.I32("nTRN");  // layer
        const uint32_t frames = c.U32("nTRN");
        if (frames > 0) {
          // Only the first frame is read, so an animated node stands where that frame puts it.
          auto frame = c.Dict("frame attributes");
          if (auto t = frame.find("_t"); t != frame.end()) {
            auto parsed = ParseTranslation(t->second);
            if (!parsed) return fail("bad translation '" + t->second + "'");
            node.translation = *parsed;
          }
          if (auto r = frame.find("_r"); r != frame.end()) {
            int value = 0;
            try {
              value = std::stoi(r->second);
            } catch (...) {
              return fail("bad rotation '" + r->second + "'");
            }
            node.rotation = DecodeRotation(static_cast<uint8_t>(value));
          }
        }
      } else if (id == "nGRP") {
        node.kind = Node::Kind::Group;
        const uint32_t n = c.U32("nGRP");
        if (n > c.Remaining() / 4) return fail("nGRP claims more children than its chunk holds");
        for (uint32_t k = 0; k < n; ++k) node.children.push_back(c.I32("nGRP"));
      } else {
        node.kind = Node::Kind::Shape;
        const uint32_t n = c.U32("nSHP");
        if (n > c.Remaining() / 8) return fail("nSHP claims more models than its chunk holds");
        for (uint32_t k = 0; k < n && c.Ok(); ++k) {
          node.children.push_back(c.I32("nSHP"));
          c.Dict("model attributes");
        }
      }
      if (!c.Ok()) return fail(c.Fault() + " in chunk " + id);
      nodes[nodeId] = std::move(node);
    }
    if (!c.Ok()) return fail(c.Fault());
    // Moves on by the sizes in the header, not by what was read, so other kinds of chunk and
    // unread tails are passed over.
    chunks.Seek(from + content + children);
  }
  if (!chunks.Ok()) return fail(chunks.Fault());
  if (models.empty()) return fail("holds no model (no SIZE chunk)");

  VoxGrid grid;
  grid.models = models.size();
  // Our y is the file's z (up); the file's y runs away from the viewer like our z. Swapping the
  // two also turns its right-handed frame into our left-handed one.
  const auto place = [&](const VoxModel& m, const std::array<std::array<int, 3>, 3>& r, const glm::ivec3& t) {
    // Rotations turn about the model's middle, so half the size comes off before Apply: in a model
    // 5 wide, x from 0 to 4 becomes -2 to 2.
    const glm::ivec3 half = m.size / 2;
    for (const auto& v : m.voxels) {
      if (v[3] == 0) continue;
      const glm::ivec3 w = Apply(r, glm::ivec3(v[0], v[1], v[2]) - half) + t;
      grid.cells.push_back({glm::ivec3(w.x, w.z, w.y), ColorOf(palette[v[3]])});
    }
    ++grid.merged;
  };
  if (nodes.empty() || !nodes.contains(0)) {
    place(models.front(), {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, glm::ivec3(0));
  } else {
    size_t visits = 0;
    std::string walkFault;
    // Carries rotation and translation from parent to child; a child's offset is turned by the
    // parent's rotation before it is added. A node reached by two parents is placed twice. The
    // depth limit ends a loop, visits counts the calls of the whole walk, and once walkFault is
    // set the calls still to come return at once.
    const std::function<void(int, std::array<std::array<int, 3>, 3>, glm::ivec3, int)> walk =
        [&](int id, std::array<std::array<int, 3>, 3> r, glm::ivec3 t, int depth) {
          const auto it = nodes.find(id);
          if (it == nodes.end() || !walkFault.empty()) return;
          if (depth > MAX_NODE_DEPTH || ++visits > 100000) {
            walkFault = "its scene graph loops or nests too deep";
            return;
          }
          const Node& n = it->second;
          if (n.kind == Node::Kind::Transform) {
            const glm::ivec3 t2 = Apply(r, n.translation) + t;
            const auto r2 = Multiply(r, n.rotation);
            for (int child : n.children) walk(child, r2, t2, depth + 1);
          } else if (n.kind == Node::Kind::Group) {
            for (int child : n.children) walk(child, r, t, depth + 1);
          } else {
            for (int model : n.children)
              if (model >= 0 && static_cast<size_t>(model) < models.size()) place(models[static_cast<size_t>(model)], r, t);
          }
        };
    walk(0, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, glm::ivec3(0), 0);
    if (!walkFault.empty()) return fail(walkFault);
    // A graph that leads to no model is treated like a missing one.
    if (grid.merged == 0) place(models.front(), {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, glm::ivec3(0));
  }
  if (grid.cells.empty()) return fail("holds no voxels");
  return grid;
}

engine::Result<VoxGrid> ReadVoxFile(const std::string& path) {
  std::error_code ec;
  // The size is asked for first, so a file over the limit is refused without being loaded.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return engine::MakeError("'" + path + "': " + ec.message());
  if (size > MAX_VOX_FILE_BYTES) return engine::MakeError("'" + path + "': too big for a .vox file");
  auto bytes = engine::files::ReadBytes(path);
  if (!bytes) return engine::MakeError(bytes.ErrorMessage());
  return ParseVox(*bytes, path);
}

}  // namespace voxelizer
