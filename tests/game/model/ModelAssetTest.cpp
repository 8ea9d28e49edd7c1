// The model asset file: round trips, and every kind of damage reported with the file and the fault
// instead of a crash; resource paths that would leave the assets folder are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "authoring/ModelBuilder.h"
#include "engine/io/Files.h"
#include "game/model/ModelAsset.h"
#include "game/model/ModelLoader.h"
#include "support/TempDir.h"

using namespace tessera;

namespace {

// Two groups, one of them in two blocks, one cube with a colour of its own.
ModelAsset Sample() {
  // Gives 13 red cubes (3 x 2 x 2, then one apart) and 6 blue ones (3 x 1 x 2). The uneven sizes
  // keep a mix-up between groups or blocks from passing unnoticed.
  ModelBuilder b("Sample");
  const int red = b.AddColor(200, 30, 30);
  const int blue = b.AddColor(30, 30, 200);
  b.FillBox({0, 0, 0}, {2, 1, 1}, red);
  b.FillBox({5, 0, 0}, {5, 0, 0}, red);  // apart: a second block
  b.FillBox({0, 2, 0}, {2, 2, 1}, blue);
  ModelAsset asset = b.Build();
  // These edits move fields away from what the builder set, so a field that is not written or read
  // back shows up as a difference. The fractions are exact in binary, so they can be compared for
  // equality.
  asset.groups[0].cubes[1].color = {0.5f, 0.25f, 0.125f, 1};
  asset.groups[1].currentColor = {0.1f, 0.2f, 0.3f, 1};
  // Leaves one cube fewer in the remaining list than in the group, so the reader cannot pass by
  // rebuilding the list from the cube count.
  asset.groups[0].listCubeRemains.pop_back();
  return asset;
}

// A failed encode is reported but does not stop the test; the empty vector keeps the caller from
// reading a result that is not there.
std::vector<uint8_t> Encode(const ModelAsset& a) {
  auto bytes = a.Encode();
  EXPECT_TRUE(bytes) << bytes.ErrorMessage();
  return bytes ? *bytes : std::vector<uint8_t>{};
}

// Copies the bytes because the offset need not be aligned for a 32-bit read. The four bytes must
// lie inside the vector, and they are taken in the machine's own byte order.
uint32_t ReadU32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// The file with its JSON description replaced (sizes fixed up).
std::vector<uint8_t> WithJson(const std::vector<uint8_t>& file, const std::function<void(nlohmann::json&)>& edit) {
  // The header is 20 bytes, with the JSON length at 12 and the cube data length at 16; the JSON
  // text follows and then the cube data. The edit works on the parsed text alone, so a changed
  // count can disagree with data that stays as it was.
  const uint32_t jsonBytes = ReadU32(file, 12);
  const uint32_t binBytes = ReadU32(file, 16);
  auto j = nlohmann::json::parse(file.begin() + 20, file.begin() + 20 + jsonBytes);
  edit(j);
  const std::string text = j.dump();
  const auto size = static_cast<uint32_t>(text.size());
  std::vector<uint8_t> out;
  out.reserve(20 + text.size() + binBytes);
  out.insert(out.end(), file.begin(), file.begin() + 12);
  // Writes the new length low byte first, so 300 goes out as 2c 01 00 00. If it did not match the
  // new text, the reader would fail on the sizes before reaching the edited field.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
  out.insert(out.end(), file.begin() + 16, file.begin() + 20);
  out.insert(out.end(), text.begin(), text.end());
  // Counted back from the end, so the old JSON length is not needed to find where the cube data
  // starts.
  out.insert(out.end(), file.end() - binBytes, file.end());
  return out;
}

}  // namespace

TEST(ModelAssetTest, EncodeThenDecodeGivesTheSameAsset) {
  const ModelAsset asset = Sample();
  ASSERT_EQ(asset.groups.size(), 2u);
  ASSERT_EQ(asset.groups[0].blocks.size(), 2u);
  const auto decoded = ModelAsset::Decode(Encode(asset), "sample.tmodel");
  ASSERT_TRUE(decoded) << decoded.ErrorMessage();
  // Compares the whole asset, so a field that joins the comparison is covered here without another
  // check.
  EXPECT_EQ(*decoded, asset);
  EXPECT_EQ(decoded->groups[0].cubes[1].color, (engine::Color{0.5f, 0.25f, 0.125f, 1}));
}

TEST(ModelAssetTest, WriteAndReadFileRoundTrip) {
  testing_support::TempDir dir;
  const ModelAsset asset = ModelBuilder::Grid({3, 12});
  ASSERT_TRUE(asset.WriteFile(dir.File("grid.tmodel")));
  const auto read = ModelAsset::ReadFile(dir.File("grid.tmodel"));
  ASSERT_TRUE(read) << read.ErrorMessage();
  EXPECT_EQ(*read, asset);
  // The path has to appear in the message, since a bare failure would not tell which model could
  // not be opened.
  const auto missing = ModelAsset::ReadFile(dir.File("none.tmodel"));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.ErrorMessage().find("none.tmodel"), std::string::npos);
}

TEST(ModelAssetTest, DamagedFilesNameTheFileAndTheFault) {
  const std::vector<uint8_t> good = Encode(Sample());
  // Works on a copy of the good file and overwrites four bytes, so each case holds a single fault
  // and the message can be tied to it.
  auto patched = [&](size_t at, uint32_t value) {
    auto b = good;
    std::memcpy(b.data() + at, &value, 4);
    return b;
  };
  const uint32_t jsonBytes = ReadU32(good, 12);
  const size_t firstCube = 20 + jsonBytes;
  // Addresses a cube record as 32-bit words: the position starts at word 0, the face bits are word
  // 4 and the block index is word 5. So cubeWord(0, 5, 99) writes 20 bytes into the first record,
  // and 99 is far beyond the group's two blocks.
  auto cubeWord = [&](size_t cube, size_t word, uint32_t value) {
    return patched(firstCube + cube * ModelAsset::CUBE_RECORD_BYTES + word * 4, value);
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* fault;
  };
  // Each fault is a piece of the expected message. A cube count of 100000000 must come back as
  // "truncated": the count has to be held against the bytes present before anything is read or
  // reserved for it.
  const std::vector<Case> cases = {
      {"empty file", {}, "truncated"},
      {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 10), "truncated"},
      {"cut in the cube data", std::vector<uint8_t>(good.begin(), good.end() - 7), "truncated"},
      {"trailing bytes", [&] { auto b = good; b.push_back(0); return b; }(), "unexpected bytes"},
      {"not a model", patched(0, 0x12345678), "not a model asset"},
      {"newer version", patched(8, 2), "unsupported version 2"},
      {"description not JSON", [&] { auto b = good; b[20] = '#'; return b; }(), "not a valid JSON"},
      {"missing field", WithJson(good, [](auto& j) { j["groups"][1].erase("colorIndex"); }),
       "missing field \"groups[1].colorIndex\""},
      {"missing plate", WithJson(good, [](auto& j) { j.erase("groundPlate"); }), "missing field \"groundPlate\""},
      {"wrong type", WithJson(good, [](auto& j) { j["delayTime"] = "soon"; }), "\"delayTime\" must be a number"},
      {"unknown material", WithJson(good, [](auto& j) { j["groups"][0]["material"] = "gold"; }), "names no material"},
      {"group out of place", WithJson(good, [](auto& j) { j["groups"][1]["colorIndex"] = 7; }),
       "must equal the group's position"},
      {"more cubes than data", WithJson(good, [](auto& j) { j["groups"][0]["cubeCount"] = 100000000; }),
       "truncated"},
      {"negative count", WithJson(good, [](auto& j) { j["groups"][0]["remainCount"] = -1; }), "must not be negative"},
      {"no batches", WithJson(good, [](auto& j) { j["numberOfCubeEachSetting"] = 0; }), "numberOfCubeEachSetting"},
      {"block index out of range", cubeWord(0, 5, 99), "out of range"},
      {"bad face bits", cubeWord(0, 4, 0xffffffffu), "bad face bits"},
      {"cube position not finite", cubeWord(0, 0, 0x7fc00000u), "not finite"},
  };
  for (const Case& c : cases) {
    const auto result = ModelAsset::Decode(c.bytes, "models/broken.tmodel");
    // Stops at the first case that decodes, because the lines below read an error message that
    // only a failed result has.
    ASSERT_FALSE(result) << c.name;
    EXPECT_NE(result.ErrorMessage().find("models/broken.tmodel"), std::string::npos) << c.name;
    EXPECT_NE(result.ErrorMessage().find(c.fault), std::string::npos) << c.name << ": " << result.ErrorMessage();
  }
}

TEST(ModelAssetTest, IndexesOutOfRangeAreRefused) {
  struct Case {
    const char* name;
    std::function<void(ModelAsset&)> damage;
  };
  // These faults are made in memory, where no file size gives them away: 999 is past the 13 cubes,
  // -1 is below the range, cube 0 already belongs to the first block, and MAX_INDEX + 1 is the
  // first value not allowed.
  const std::vector<Case> cases = {
      {"remaining cube", [](ModelAsset& a) { a.groups[0].listCubeRemains.push_back(999); }},
      {"block member", [](ModelAsset& a) { a.groups[1].blocks[0].cubes.push_back(-1); }},
      {"cube in two blocks", [](ModelAsset& a) { a.groups[0].blocks[1].cubes.push_back(0); }},
      {"material index", [](ModelAsset& a) { a.groups[0].material.index = MaterialRef::MAX_INDEX + 1; }},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so the damage does not add up from one case to the next.
    ModelAsset asset = Sample();
    c.damage(asset);
    EXPECT_FALSE(asset.Validate("x")) << c.name;
    // Encode must refuse as well, so a damaged asset cannot be written to a file that only fails
    // when it is loaded.
    EXPECT_FALSE(asset.Encode()) << c.name;
  }
}

TEST(ModelAssetTest, NoTruncationOrByteFlipCrashesTheReader) {
  const std::vector<uint8_t> good = Encode(ModelBuilder::Grid({4, 7}));
  // Tries each proper prefix, from no bytes to all but the last, so a cut can fall inside the
  // header, the text or a cube record.
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_FALSE(ModelAsset::Decode(std::span(good.data(), n), "cut")) << n;
  // Every byte of the header and description, and a spread of the cube data, set to 0xff.
  for (size_t i = 0; i < good.size(); i += (i < 20 + ReadU32(good, 12) ? 1 : 5)) {
    // One byte is changed per run, on a fresh copy. In the cube data the step of 5 does not divide
    // into four-byte words, so the changes fall on each byte position of a word in turn.
    auto b = good;
    b[i] = 0xff;
    const auto result = ModelAsset::Decode(b, "flipped");  // may still be valid; must not crash
    // Some changes still give a legal file, for instance in a coordinate, so success is accepted
    // and only the message of a failure is checked.
    if (!result) {
      EXPECT_NE(result.ErrorMessage().find("flipped"), std::string::npos);
    }
  }
}

TEST(ModelAssetTest, ResourcePathsStayInsideTheAssetsFolder) {
  const std::string assets = "/opt/game/assets";
  // The path is given without an extension; ResolvePath puts the assets folder in front and
  // ".tmodel" behind.
  const auto ok = ModelLoader::ResolvePath(assets, "models/nature/Mushroom");
  ASSERT_TRUE(ok) << ok.ErrorMessage();
  EXPECT_EQ(*ok, "/opt/game/assets/models/nature/Mushroom.tmodel");
  // Covers an empty path, a parent step at the start and in the middle, an absolute path, and
  // backslashes, which count as separators on some platforms.
  for (const char* bad : {"", "../secret", "models/../../etc/passwd", "/etc/passwd", "models\\..\\x"})
    EXPECT_FALSE(ModelLoader::ResolvePath(assets, bad)) << bad;
}
