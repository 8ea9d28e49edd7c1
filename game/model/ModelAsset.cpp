/*
 * Converts a ModelAsset to and from a single binary file: a fixed header, a JSON description, then
 * packed little-endian cube data whose layout only the counts in the JSON explain. Encode
 * validates first and then writes; Decode checks sizes while reading and validates the finished
 * asset, so both directions enforce the same rules. The helpers report a problem by throwing
 * Fault, which the public functions turn into an error naming the source. The binary part has no
 * markers, so Encode and Decode must walk groups, cubes, colour records, remaining lists and block
 * lists in the same order.
 */
#include "game/model/ModelAsset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/io/Files.h"
#include "game/model/CubeTemplate.h"

namespace tessera {
namespace {

using Json = nlohmann::ordered_json;

// Thrown inside encode/decode/validate, turned into an Error naming the file at the surface.
struct Fault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Being noreturn lets DirectionCode end in a call to this without returning a value.
[[noreturn]] void Fail(const std::string& what) { throw Fault(what); }

// --- Face codes: a direction among the six, or zero ---------------------------------------------

constexpr uint32_t CODE_ZERO = 6;

// Gives 0 to 5 for a face direction, so (0, 0, -1) becomes 5, and 6 for the zero vector where that
// is allowed. The match is exact; a nearly axis-aligned vector fails. ValidateModel calls this
// only for the failure and drops the result.
uint32_t DirectionCode(const glm::vec3& d, bool allowZero, const std::string& where) {
  const int face = CubeTemplate::FaceFromDirection(d);
  if (face >= 0) return static_cast<uint32_t>(face);
  if (allowZero && d == glm::vec3(0.0f)) return CODE_ZERO;
  Fail(where + " is not one of the six face directions");
}

// Expects a code of at most 6; Decode rejects larger ones before calling.
glm::vec3 CodeDirection(uint32_t code) {
  return code == CODE_ZERO ? glm::vec3(0.0f) : CubeTemplate::FaceDirection(static_cast<int>(code));
}

// Cube record flags (high byte of the second word).
constexpr uint32_t FLAG_FACES_ACTIVE = 1u << 24;
constexpr uint32_t FLAG_BODY_ENABLED = 1u << 25;
constexpr uint32_t FLAG_CURRENT_RENDER = 1u << 26;
constexpr uint32_t FLAG_COLORED = 1u << 27;
constexpr uint32_t FLAG_ACTIVE_BLOCK = 1u << 28;
// Set when the cube has its own entry among the colour records that follow the group's cube
// records. Without it the cube takes the group's index and original colour.
constexpr uint32_t FLAG_OVERRIDE = 1u << 29;
// The low 24 bits hold the block index plus one, which leaves 0 to mean that the cube is in no
// block.
constexpr uint32_t BLOCK_MASK = 0x00ffffffu;
// Keeps index plus one inside the 24 bits, so that it cannot spill into the flags above them.
constexpr int MAX_BLOCKS_PER_GROUP = static_cast<int>(BLOCK_MASK) - 1;

// --- Little-endian bytes ----------------------------------------------------------------------

class ByteWriter {
 public:
  // Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  // Stores the float's bit pattern, so a value comes back from F32 of ByteReader exactly as it
  // was, with no rounding through text.
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  std::vector<uint8_t> bytes;
};

// Reads values in sequence from a view it does not own, so the bytes must outlive it. U32, I32 and
// F32 do no bounds check: call Need for the whole run of values first. The base is the view's
// offset in the file and serves only to give true file offsets in messages.
class ByteReader {
 public:
  ByteReader(std::span<const uint8_t> data, size_t base) : data_(data), base_(base) {}

  // Fails, naming what was being read, when fewer than n bytes remain.
  void Need(size_t n, const std::string& what) const {
    // Subtracting from the size, rather than adding n to the position, cannot overflow for a large
    // n; the position stays within the size as long as reads follow a successful Need.
    if (data_.size() - pos_ < n)
      Fail("truncated: " + what + " needs " + std::to_string(n) + " bytes at offset " +
           std::to_string(base_ + pos_) + ", the file has " + std::to_string(data_.size() - pos_) +
           " left");
  }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data_[pos_ + static_cast<size_t>(i)]) << (8 * i);
    pos_ += 4;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32() {
    const uint32_t v = U32();
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  [[nodiscard]] size_t Remaining() const { return data_.size() - pos_; }

 private:
  std::span<const uint8_t> data_;
  size_t base_;
  size_t pos_ = 0;
};

// --- JSON helpers -------------------------------------------------------------------------------

Json Vec(const glm::vec3& v) { return Json::array({v.x, v.y, v.z}); }
// Stored as x, y, z, w; QuatField relies on this order.
Json Quat(const glm::quat& q) { return Json::array({q.x, q.y, q.z, q.w}); }
Json Rgba(const engine::Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }

// The path is the prefix put before the key in messages, either empty or ending in a dot, as in
// "groups[2].". The result refers into the given object, which must stay alive while it is used.
const Json& Field(const Json& object, const char* key, const std::string& path) {
  const auto it = object.find(key);
  if (it == object.end()) Fail("missing field \"" + path + key + "\"");
  return *it;
}

int IntField(const Json& o, const char* key, const std::string& path) {
  const Json& v = Field(o, key, path);
  if (!v.is_number_integer()) Fail("field \"" + path + key + "\" must be an integer");
  const auto n = v.get<int64_t>();
  if (n < INT32_MIN || n > INT32_MAX) Fail("field \"" + path + key + "\" is out of range");
  return static_cast<int>(n);
}

// The check for negative values is what lets Decode cast these counts to size_t without getting a
// huge number.
int CountField(const Json& o, const char* key, const std::string& path) {
  const int n = IntField(o, key, path);
  if (n < 0) Fail("field \"" + path + key + "\" must not be negative");
  return n;
}

float NumberValue(const Json& v, const std::string& name) {
  if (!v.is_number()) Fail("field \"" + name + "\" must be a number");
  const double d = v.get<double>();
  const auto f = static_cast<float>(d);
  // Tests the narrowed float, because a double such as 1e300 is finite but has no finite float
  // value.
  if (!std::isfinite(f)) Fail("field \"" + name + "\" is not a finite number");
  return f;
}

float FloatField(const Json& o, const char* key, const std::string& path) {
  return NumberValue(Field(o, key, path), path + key);
}

bool BoolField(const Json& o, const char* key, const std::string& path) {
  const Json& v = Field(o, key, path);
  if (!v.is_boolean()) Fail("field \"" + path + key + "\" must be true or false");
  return v.get<bool>();
}

std::string StringField(const Json& o, const char* key, const std::string& path) {
  const Json& v = Field(o, key, path);
  if (!v.is_string()) Fail("field \"" + path + key + "\" must be a text");
  return v.get<std::string>();
}

template <size_t N>
std::array<float, N> Floats(const Json& o, const char* key, const std::string& path) {
  const Json& v = Field(o, key, path);
  // The length must match exactly; a longer list is refused rather than cut.
  if (!v.is_array() || v.size() != N)
    Fail("field \"" + path + key + "\" must be a list of " + std::to_string(N) + " numbers");
  std::array<float, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = NumberValue(v[i], path + key);
  return out;
}

glm::vec3 VecField(const Json& o, const char* key, const std::string& path) {
  const auto a = Floats<3>(o, key, path);
  return {a[0], a[1], a[2]};
}

glm::quat QuatField(const Json& o, const char* key, const std::string& path) {
  const auto a = Floats<4>(o, key, path);
  // The file has w last, while the glm constructor takes it first.
  return {a[3], a[0], a[1], a[2]};
}

engine::Color ColorField(const Json& o, const char* key, const std::string& path) {
  const auto a = Floats<4>(o, key, path);
  return {a[0], a[1], a[2], a[3]};
}

// Checks only the form of the text. Whether the index is within MAX_INDEX is left to
// CheckMaterial, which runs once the whole asset is read.
MaterialRef MaterialField(const Json& o, const char* key, const std::string& path) {
  const std::string text = StringField(o, key, path);
  auto ref = MaterialRef::Parse(text);
  if (!ref) Fail("field \"" + path + key + "\" names no material: \"" + text + "\"");
  return *ref;
}

const Json& ObjectField(const Json& o, const char* key, const std::string& path) {
  const Json& v = Field(o, key, path);
  if (!v.is_object()) Fail("field \"" + path + key + "\" must be an object");
  return v;
}

const Json& ArrayField(const Json& o, const char* key, const std::string& path) {
  const Json& v = Field(o, key, path);
  if (!v.is_array()) Fail("field \"" + path + key + "\" must be a list");
  return v;
}

// --- Checks shared by encoding and decoding ----------------------------------------------------

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const engine::Color& c) {
  return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

void CheckMaterial(const MaterialRef& ref, const std::string& where) {
  if (ref.index < 0 || ref.index > MaterialRef::MAX_INDEX)
    Fail(where + ": material index " + std::to_string(ref.index) + " is out of range");
}

// The negative test comes before the cast, which would turn -1 into a huge size. Decode counts on
// this check to refuse the -1 it puts in place of indices that do not fit an int.
void CheckIndex(int value, size_t size, const std::string& where, const char* what) {
  if (value < 0 || static_cast<size_t>(value) >= size)
    Fail(where + " = " + std::to_string(value) + " is out of range (" + what + " has " +
         std::to_string(size) + ")");
}

// Stops at the first broken rule by throwing Fault. Within a group the cubes are checked before
// the lists that point at them. A rule added here applies both to writing and to reading, so files
// that break it will no longer load.
void ValidateModel(const ModelAsset& m) {
  // Model advances its set-up batches by a value of this name; a step of zero would repeat the
  // same empty range and never reach the end.
  if (m.numberOfCubeEachSetting <= 0) Fail("numberOfCubeEachSetting must be at least 1");
  if (!std::isfinite(m.delayTime) || m.delayTime < 0) Fail("delayTime must be a finite number >= 0");
  if (!Finite(m.colliderCenter) || !Finite(m.colliderSize)) Fail("cubeCollider is not finite");
  for (size_t g = 0; g < m.groups.size(); ++g) {
    const GroupAsset& group = m.groups[g];
    const std::string at = "groups[" + std::to_string(g) + "]";
    // Save records and the palette address groups by child index.
    if (group.colorIndex != static_cast<int>(g))
      Fail(at + ".colorIndex is " + std::to_string(group.colorIndex) +
           " but must equal the group's position " + std::to_string(g));
    if (!Finite(group.originalColor) || !Finite(group.currentColor)) Fail(at + ": colour not finite");
    CheckMaterial(group.material, at + ".material");
    CheckMaterial(group.lodMaterial, at + ".lodMaterial");
    if (group.blocks.size() > static_cast<size_t>(MAX_BLOCKS_PER_GROUP)) Fail(at + ": too many blocks");
    const size_t cubes = group.cubes.size();
    for (size_t c = 0; c < cubes; ++c) {
      const CubeAsset& cube = group.cubes[c];
      const std::string where = at + ".cubes[" + std::to_string(c) + "]";
      if (!Finite(cube.position) || !std::isfinite(cube.scale) || !Finite(cube.color) ||
          !Finite(cube.visibleFace))
        Fail(where + " holds a number that is not finite");
      // Only bits 0 to 5 may be set, so the largest mask is 63. A seventh bit would run into the
      // visibleFace code that Encode packs from bit 6.
      if (cube.faceMask >= (1u << CubeTemplate::FACE_COUNT)) Fail(where + ": bad face mask");
      if (cube.colorIndex < 0) Fail(where + ".colorIndex is negative");
      // Six codes of three bits starting at bit 12 end at bit 29, so they fit the 32-bit face
      // word.
      if (cube.visibleFaces.size() > static_cast<size_t>(CubeTemplate::FACE_COUNT))
        Fail(where + ".visibleFaces holds more than six directions");
      DirectionCode(cube.visibleFace, true, where + ".visibleFace");
      for (const glm::vec3& d : cube.visibleFaces) DirectionCode(d, false, where + ".visibleFaces");
      if (cube.block != -1) CheckIndex(cube.block, group.blocks.size(), where + ".block", "the group's block list");
    }
    for (size_t i = 0; i < group.listCubeRemains.size(); ++i)
      CheckIndex(group.listCubeRemains[i], cubes, at + ".listCubeRemains[" + std::to_string(i) + "]",
                 "the group's cube list");
    // Checks that each cube a block lists names that same block in return, so one cube cannot be
    // listed by two blocks.
    for (size_t b = 0; b < group.blocks.size(); ++b) {
      const BlockAsset& block = group.blocks[b];
      const std::string where = at + ".blocks[" + std::to_string(b) + "]";
      if (!Finite(block.color)) Fail(where + ": colour not finite");
      for (size_t i = 0; i < block.cubes.size(); ++i) {
        const std::string item = where + ".cubes[" + std::to_string(i) + "]";
        CheckIndex(block.cubes[i], cubes, item, "the group's cube list");
        // A cube is in at most one block: the one it names.
        if (group.cubes[static_cast<size_t>(block.cubes[i])].block != static_cast<int>(b))
          Fail(item + " names a cube that belongs to another block");
      }
    }
  }
  const PlateAsset& plate = m.groundPlate;
  if (!Finite(plate.position) || !Finite(plate.scale) || !Finite(plate.color) ||
      !std::isfinite(plate.rotation.x) || !std::isfinite(plate.rotation.y) ||
      !std::isfinite(plate.rotation.z) || !std::isfinite(plate.rotation.w))
    Fail("groundPlate holds a number that is not finite");
  CheckMaterial(plate.material, "groundPlate.material");
}

// Gives errors one common form, starting with the asset's file or name.
engine::Error Named(const std::string& source, const std::string& what) {
  return engine::MakeError("model asset '" + source + "': " + what);
}

}  // namespace

// --- MaterialRef ------------------------------------------------------------------------------

std::string MaterialRef::ToString() const {
  // Writes the text that Parse reads back, for example "number 12", "lod 3" or "color". The index
  // is left out for a colour material.
  switch (kind) {
    case Kind::Number:
      return "number " + std::to_string(index);
    case Kind::Lod:
      return "lod " + std::to_string(index);
    case Kind::Color:
      break;
  }
  return "color";
}

// Accepts exactly "color", or "number " or "lod " followed by one to four decimal digits. Signs,
// further spaces and trailing characters give no result.
std::optional<MaterialRef> MaterialRef::Parse(std::string_view text) {
  if (text == "color") return Color();
  auto indexAfter = [&](std::string_view prefix) -> std::optional<int> {
    // A text shorter than the prefix simply compares unequal, since substr shortens the length to
    // what is there.
    if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string_view digits = text.substr(prefix.size());
    // Four digits cap the value at 9999, so the sum below cannot overflow an int.
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    int value = 0;
    for (char ch : digits) {
      if (ch < '0' || ch > '9') return std::nullopt;
      value = value * 10 + (ch - '0');
    }
    return value;
  };
  if (auto i = indexAfter("number ")) return Number(*i);
  if (auto i = indexAfter("lod ")) return Lod(*i);
  return std::nullopt;
}

// --- ModelAsset -------------------------------------------------------------------------------

size_t ModelAsset::CubeCount() const {
  size_t n = 0;
  for (const auto& g : groups) n += g.cubes.size();
  return n;
}

// Gives -1 when no group material, group lod material or ground plate material is of the Number
// kind. Indices of the Lod kind are not counted.
int ModelAsset::MaxNumberIndex() const {
  int max = -1;
  auto see = [&](const MaterialRef& r) {
    if (r.kind == MaterialRef::Kind::Number) max = std::max(max, r.index);
  };
  for (const auto& g : groups) {
    see(g.material);
    see(g.lodMaterial);
  }
  see(groundPlate.material);
  return max;
}

engine::Result<void> ModelAsset::Validate(const std::string& source) const {
  try {
    ValidateModel(*this);
  } catch (const Fault& f) {
    return Named(source, f.what());
  }
  return {};
}

// Builds the binary part and the description side by side, then puts the header before them once
// both sizes are known. Cube data goes only into the binary part; the description gets the counts
// that Decode needs to cut it up again.
engine::Result<std::vector<uint8_t>> ModelAsset::Encode() const {
  const std::string source = name.empty() ? std::string("(unnamed)") : name;
  // Must come first: it guarantees that the DirectionCode calls below, which stand outside any try
  // block, do not throw, and that indices and blocks fit their bit fields.
  if (auto valid = Validate(source); !valid) return engine::MakeError(valid.ErrorMessage());

  Json j;
  j["name"] = name;
  j["numberOfCubeEachSetting"] = numberOfCubeEachSetting;
  j["delayTime"] = delayTime;
  j["cubeCollider"] = Json{{"center", Vec(colliderCenter)}, {"size", Vec(colliderSize)}};
  // One stream for the whole model, with the groups written one after another.
  ByteWriter bin;
  Json jsonGroups = Json::array();
  for (const GroupAsset& g : groups) {
    std::vector<size_t> overrides;
    for (size_t c = 0; c < g.cubes.size(); ++c) {
      const CubeAsset& cube = g.cubes[c];
      // A cube that matches its group in both index and colour needs no colour record, which saves
      // 24 bytes for it.
      const bool own = cube.colorIndex != g.colorIndex || !(cube.color == g.originalColor);
      if (own) overrides.push_back(c);
      bin.F32(cube.position.x);
      bin.F32(cube.position.y);
      bin.F32(cube.position.z);
      bin.F32(cube.scale);
      // Face word: bits 0-5 are the mask, 6-8 the visibleFace code, 9-11 the number of
      // visibleFaces, and from bit 12 three bits for each of them. With mask 5 (top and left),
      // visibleFace left and visibleFaces top, left, this is 5 + (2 << 6) + (2 << 9) + (0 << 12) +
      // (2 << 15) = 66693.
      uint32_t faces = cube.faceMask;
      faces |= DirectionCode(cube.visibleFace, true, "") << 6;
      faces |= static_cast<uint32_t>(cube.visibleFaces.size()) << 9;
      for (size_t k = 0; k < cube.visibleFaces.size(); ++k)
        faces |= DirectionCode(cube.visibleFaces[k], false, "") << (12 + 3 * k);
      bin.U32(faces);
      // Moves -1, no block, to 0 and block 0 to 1; Decode subtracts the one again.
      uint32_t word = static_cast<uint32_t>(cube.block + 1);
      if (cube.facesActive) word |= FLAG_FACES_ACTIVE;
      if (cube.bodyRendererEnabled) word |= FLAG_BODY_ENABLED;
      if (cube.isCurrentRender) word |= FLAG_CURRENT_RENDER;
      if (cube.hasColored) word |= FLAG_COLORED;
      if (cube.hasActiveBlock) word |= FLAG_ACTIVE_BLOCK;
      if (own) word |= FLAG_OVERRIDE;
      bin.U32(word);
    }
    // The indices were collected in rising order, and Decode refuses the group if they are not.
    for (const size_t c : overrides) {
      const CubeAsset& cube = g.cubes[c];
      bin.U32(static_cast<uint32_t>(c));
      bin.I32(cube.colorIndex);
      bin.F32(cube.color.r);
      bin.F32(cube.color.g);
      bin.F32(cube.color.b);
      bin.F32(cube.color.a);
    }
    for (const int r : g.listCubeRemains) bin.U32(static_cast<uint32_t>(r));
    Json jsonBlocks = Json::array();
    for (const BlockAsset& b : g.blocks) {
      // Only the cube indices go into the binary part. Their number is the block's cubeCount in
      // the description, so the blocks must appear there in this same order.
      for (const int c : b.cubes) bin.U32(static_cast<uint32_t>(c));
      jsonBlocks.push_back(Json{{"name", b.name},
                                {"cubeCount", b.cubes.size()},
                                {"rendererEnabled", b.rendererEnabled},
                                {"color", Rgba(b.color)}});
    }
    jsonGroups.push_back(Json{{"name", g.name},
                              {"colorIndex", g.colorIndex},
                              {"originalColor", Rgba(g.originalColor)},
                              {"currentColor", Rgba(g.currentColor)},
                              {"material", g.material.ToString()},
                              {"lodMaterial", g.lodMaterial.ToString()},
                              {"rendererEnabled", g.rendererEnabled},
                              {"lodEnabled", g.lodEnabled},
                              {"cubeCount", g.cubes.size()},
                              {"overrideCount", overrides.size()},
                              {"remainCount", g.listCubeRemains.size()},
                              {"blocks", std::move(jsonBlocks)}});
  }
  j["groups"] = std::move(jsonGroups);
  j["groundPlate"] = Json{{"name", groundPlate.name},
                          {"position", Vec(groundPlate.position)},
                          {"rotation", Quat(groundPlate.rotation)},
                          {"scale", Vec(groundPlate.scale)},
                          {"material", groundPlate.material.ToString()},
                          {"color", Rgba(groundPlate.color)}};

  // The text has to be complete before the header is written, because the header holds its length
  // in bytes.
  const std::string text = j.dump(1);
  ByteWriter out;
  // Header order: signature, version, description length, cube data length. ReadGroupCubeCounts
  // reads these at fixed offsets, so a change here must be made there as well.
  out.bytes.insert(out.bytes.end(), MAGIC.begin(), MAGIC.end());
  out.U32(VERSION);
  out.U32(static_cast<uint32_t>(text.size()));
  out.U32(static_cast<uint32_t>(bin.bytes.size()));
  out.bytes.insert(out.bytes.end(), text.begin(), text.end());
  out.bytes.insert(out.bytes.end(), bin.bytes.begin(), bin.bytes.end());
  // The bytes are a member of a local, which a return would copy without the explicit move.
  return std::move(out.bytes);
}

// Checks the header and the total size, parses the description, then reads the binary part group
// by group under its guidance. Nothing is returned from a partly read file: the first failure
// leaves through the handlers at the end.
engine::Result<ModelAsset> ModelAsset::Decode(std::span<const uint8_t> bytes, const std::string& source) {
  try {
    ByteReader header(bytes, 0);
    // Covers the signature comparison and the three header numbers below, which check no bounds
    // themselves.
    header.Need(HEADER_BYTES, "the header");
    if (!std::equal(MAGIC.begin(), MAGIC.end(), bytes.begin()))
      Fail("not a model asset (the file does not start with the model signature)");
    ByteReader fields(bytes.subspan(MAGIC.size()), MAGIC.size());
    const uint32_t version = fields.U32();
    if (version != VERSION)
      Fail("unsupported version " + std::to_string(version) + " (this game reads version " +
           std::to_string(VERSION) + ")");
    // Widened to 64 bits so that the sum of two lengths near 4 GiB cannot wrap and pass for a
    // small file.
    const uint64_t jsonBytes = fields.U32();
    const uint64_t binBytes = fields.U32();
    const uint64_t expected = HEADER_BYTES + jsonBytes + binBytes;
    if (bytes.size() < expected)
      Fail("truncated: the header announces " + std::to_string(expected) + " bytes, the file has " +
           std::to_string(bytes.size()));
    // The size must match exactly, so data appended to a model file makes it unreadable here.
    if (bytes.size() > expected)
      Fail(std::to_string(bytes.size() - expected) + " unexpected bytes after the end of the data");

    const auto* textBegin = reinterpret_cast<const char*>(bytes.data() + HEADER_BYTES);
    // With exceptions off, a syntax error yields a discarded value, which the next line tests.
    Json j = Json::parse(textBegin, textBegin + jsonBytes, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) Fail("the description is not a valid JSON object");
    ByteReader bin(bytes.subspan(HEADER_BYTES + jsonBytes), HEADER_BYTES + jsonBytes);

    ModelAsset m;
    m.name = StringField(j, "name", "");
    m.numberOfCubeEachSetting = IntField(j, "numberOfCubeEachSetting", "");
    m.delayTime = FloatField(j, "delayTime", "");
    const Json& collider = ObjectField(j, "cubeCollider", "");
    m.colliderCenter = VecField(collider, "center", "cubeCollider.");
    m.colliderSize = VecField(collider, "size", "cubeCollider.");

    const Json& groups = ArrayField(j, "groups", "");
    m.groups.reserve(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
      const std::string at = "groups[" + std::to_string(g) + "]";
      const std::string path = at + ".";
      const Json& jg = groups[g];
      if (!jg.is_object()) Fail("\"" + at + "\" must be an object");
      GroupAsset group;
      group.name = StringField(jg, "name", path);
      group.colorIndex = IntField(jg, "colorIndex", path);
      group.originalColor = ColorField(jg, "originalColor", path);
      group.currentColor = ColorField(jg, "currentColor", path);
      group.material = MaterialField(jg, "material", path);
      group.lodMaterial = MaterialField(jg, "lodMaterial", path);
      group.rendererEnabled = BoolField(jg, "rendererEnabled", path);
      group.lodEnabled = BoolField(jg, "lodEnabled", path);
      const auto cubeCount = static_cast<size_t>(CountField(jg, "cubeCount", path));
      const auto overrideCount = static_cast<size_t>(CountField(jg, "overrideCount", path));
      const auto remainCount = static_cast<size_t>(CountField(jg, "remainCount", path));
      const Json& blocks = ArrayField(jg, "blocks", path);

      // Sizes are checked against what the file holds before anything is allocated for them.
      bin.Need(cubeCount * CUBE_RECORD_BYTES, at + " cube records");
      group.cubes.resize(cubeCount);
      // Remembers which cubes announced a colour record, to be compared with the records that
      // follow.
      std::vector<bool> wantsOverride(cubeCount, false);
      for (size_t c = 0; c < cubeCount; ++c) {
        CubeAsset& cube = group.cubes[c];
        const std::string where = at + ".cubes[" + std::to_string(c) + "]";
        cube.position.x = bin.F32();
        cube.position.y = bin.F32();
        cube.position.z = bin.F32();
        cube.scale = bin.F32();
        const uint32_t faces = bin.U32();
        const uint32_t word = bin.U32();
        cube.faceMask = static_cast<uint8_t>(faces & 0x3fu);
        const uint32_t faceCode = (faces >> 6) & 7u;
        const uint32_t n = (faces >> 9) & 7u;
        // The test of n must stay before the shift: n can be 7 here, and a shift by 12 + 21 = 33
        // is undefined for a 32-bit value. The shift then demands that nothing is set beyond the
        // last code; with n = 2, bits 18 and up must be zero.
        if (faceCode > CODE_ZERO || n > static_cast<uint32_t>(CubeTemplate::FACE_COUNT) ||
            (faces >> (12 + 3 * n)) != 0)
          Fail(where + ": bad face bits");
        cube.visibleFace = CodeDirection(faceCode);
        cube.visibleFaces.reserve(n);
        for (uint32_t k = 0; k < n; ++k) {
          const uint32_t code = (faces >> (12 + 3 * k)) & 7u;
          // Unlike visibleFace, an entry of this list may not be the zero direction, so code 6 is
          // refused along with 7.
          if (code >= CODE_ZERO) Fail(where + ": bad face bits");
          cube.visibleFaces.push_back(CodeDirection(code));
        }
        // Flags end at bit 29; the top two bits must be clear.
        if ((word >> 30) != 0) Fail(where + ": bad flag bits");
        // A stored 0 becomes -1, no block. The upper limit is checked by ValidateModel, since the
        // group's blocks are not read yet.
        cube.block = static_cast<int>(word & BLOCK_MASK) - 1;
        cube.facesActive = (word & FLAG_FACES_ACTIVE) != 0;
        cube.bodyRendererEnabled = (word & FLAG_BODY_ENABLED) != 0;
        cube.isCurrentRender = (word & FLAG_CURRENT_RENDER) != 0;
        cube.hasColored = (word & FLAG_COLORED) != 0;
        cube.hasActiveBlock = (word & FLAG_ACTIVE_BLOCK) != 0;
        wantsOverride[c] = (word & FLAG_OVERRIDE) != 0;
        // Start values from the group; a colour record below replaces both for the cubes that have
        // one.
        cube.colorIndex = group.colorIndex;
        cube.color = group.originalColor;
      }
      const auto flagged = static_cast<size_t>(std::count(wantsOverride.begin(), wantsOverride.end(), true));
      // The number of flagged cubes must equal the number of records. Together with the rising
      // order required below, this means each flagged cube gets exactly one record.
      if (flagged != overrideCount)
        Fail(at + ": " + std::to_string(flagged) + " cubes want a colour record, the group has " +
             std::to_string(overrideCount));
      bin.Need(overrideCount * OVERRIDE_RECORD_BYTES, at + " colour records");
      int previous = -1;
      for (size_t o = 0; o < overrideCount; ++o) {
        // Held in 64 bits so that a stored 4294967295 stays a large positive number and fails the
        // range check, and the comparison with a previous of -1 stays signed.
        const auto index = static_cast<int64_t>(bin.U32());
        const std::string where = at + " colour record " + std::to_string(o);
        if (index >= static_cast<int64_t>(cubeCount))
          Fail(where + " names cube " + std::to_string(index) + ", out of range (the group has " +
               std::to_string(cubeCount) + ")");
        // An index that repeats or goes backwards is refused, as is one whose cube did not set the
        // flag. After records for cubes 2 and 5, for example, only a flagged cube from 6 on can
        // follow.
        if (index <= previous || !wantsOverride[static_cast<size_t>(index)])
          Fail(where + " does not match the cube records");
        previous = static_cast<int>(index);
        CubeAsset& cube = group.cubes[static_cast<size_t>(index)];
        cube.colorIndex = bin.I32();
        const float r = bin.F32();
        const float gr = bin.F32();
        const float bl = bin.F32();
        const float a = bin.F32();
        cube.color = {r, gr, bl, a};
      }
      bin.Need(remainCount * 4, at + ".listCubeRemains");
      group.listCubeRemains.resize(remainCount);
      for (auto& r : group.listCubeRemains) {
        const uint32_t v = bin.U32();
        // A value above INT32_MAX becomes -1, which ValidateModel then reports as out of range.
        // Converting it directly could give some other negative number in the message.
        r = v > static_cast<uint32_t>(INT32_MAX) ? -1 : static_cast<int>(v);
      }
      group.blocks.reserve(blocks.size());
      for (size_t b = 0; b < blocks.size(); ++b) {
        const std::string bpath = at + ".blocks[" + std::to_string(b) + "].";
        const Json& jb = blocks[b];
        if (!jb.is_object()) Fail("\"" + at + ".blocks[" + std::to_string(b) + "]\" must be an object");
        BlockAsset block;
        block.name = StringField(jb, "name", bpath);
        block.rendererEnabled = BoolField(jb, "rendererEnabled", bpath);
        block.color = ColorField(jb, "color", bpath);
        const auto n = static_cast<size_t>(CountField(jb, "cubeCount", bpath));
        // Checked before the resize, so a large cubeCount in the description cannot cause a large
        // allocation.
        bin.Need(n * 4, at + ".blocks[" + std::to_string(b) + "] cube list");
        block.cubes.resize(n);
        for (auto& c : block.cubes) {
          const uint32_t v = bin.U32();
          c = v > static_cast<uint32_t>(INT32_MAX) ? -1 : static_cast<int>(v);
        }
        group.blocks.push_back(std::move(block));
      }
      m.groups.push_back(std::move(group));
    }

    const Json& plate = ObjectField(j, "groundPlate", "");
    m.groundPlate.name = StringField(plate, "name", "groundPlate.");
    m.groundPlate.position = VecField(plate, "position", "groundPlate.");
    m.groundPlate.rotation = QuatField(plate, "rotation", "groundPlate.");
    m.groundPlate.scale = VecField(plate, "scale", "groundPlate.");
    m.groundPlate.material = MaterialField(plate, "material", "groundPlate.");
    m.groundPlate.color = ColorField(plate, "color", "groundPlate.");

    // The counts must use up the binary part completely; bytes left over mean that description and
    // data do not belong together.
    if (bin.Remaining() != 0)
      Fail(std::to_string(bin.Remaining()) + " bytes of cube data are not described by the header");
    // Runs last because it compares parts read at different times, such as a cube's block with the
    // cube list of that block.
    ValidateModel(m);
    return m;
  } catch (const Fault& f) {
    return Named(source, f.what());
  } catch (const std::exception& e) {
    // Whatever else the parser reports is still a damaged file, never a crash.
    return Named(source, e.what());
  }
}

// Encodes completely before touching the path, so an asset that fails validation leaves an
// existing file as it was.
engine::Result<void> ModelAsset::WriteFile(const std::string& path) const {
  auto bytes = Encode();
  if (!bytes) return engine::MakeError(bytes.ErrorMessage());
  return engine::files::WriteBytes(path, *bytes);
}

// Only a read error is given the path here; Decode puts it into its own errors.
engine::Result<ModelAsset> ModelAsset::ReadFile(const std::string& path) {
  auto bytes = engine::files::ReadBytes(path);
  if (!bytes) return Named(path, bytes.ErrorMessage());
  return Decode(*bytes, path);
}

// Gets the cube count of each group, in group order, from the header and description alone. It
// avoids loading the cube data, and therefore does not check that data or whether the counts agree
// with it.
engine::Result<std::vector<int>> ModelAsset::ReadGroupCubeCounts(const std::string& path) {
  auto header = engine::files::ReadHead(path, HEADER_BYTES);
  if (!header) return Named(path, header.ErrorMessage());
  // The length test comes first, so the signature comparison and the reads below stay inside the
  // bytes that were read.
  if (header->size() < HEADER_BYTES || !std::equal(MAGIC.begin(), MAGIC.end(), header->begin()))
    return Named(path, "not a model asset");
  // Reads a little-endian number at a byte offset from the start of the file: the version at 8,
  // after the signature, and the description length at 12.
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>((*header)[at + i]) << (8 * i);
    return v;
  };
  if (u32(8) != VERSION) return Named(path, "unsupported version " + std::to_string(u32(8)));
  const size_t jsonBytes = u32(12);
  // Descriptions are a few kilobytes; a header that announces more is not trusted with memory.
  if (jsonBytes > (size_t{64} << 20)) return Named(path, "description too large");
  // Reads again from the start of the file, so the text still begins at HEADER_BYTES within this
  // second buffer.
  auto head = engine::files::ReadHead(path, HEADER_BYTES + jsonBytes);
  if (!head) return Named(path, head.ErrorMessage());
  if (head->size() < HEADER_BYTES + jsonBytes) return Named(path, "truncated description");
  const auto* text = reinterpret_cast<const char*>(head->data() + HEADER_BYTES);
  const Json j = Json::parse(text, text + jsonBytes, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object() || !j.contains("groups") || !j["groups"].is_array())
    return Named(path, "the description has no group list");
  std::vector<int> counts;
  for (const Json& g : j["groups"]) {
    // The type tests must precede the get calls, which throw on a value that is not a number; no
    // handler here would catch that. The limit of 16777216 is included and also keeps the cast to
    // int below exact.
    if (!g.is_object() || !g.contains("cubeCount") || !g["cubeCount"].is_number_integer() ||
        g["cubeCount"].get<int64_t>() < 0 || g["cubeCount"].get<int64_t>() > (1 << 24))
      return Named(path, "a group without a cube count");
    counts.push_back(static_cast<int>(g["cubeCount"].get<int64_t>()));
  }
  return counts;
}

}  // namespace tessera
