/*
 * Each builder makes one small model in a ModelBuilder: it adds its colours, fills solids with the
 * indices it gets back, then recolours cells by position, and Build turns the grid into an asset.
 * The order matters, because a later fill or recolour works on the colours that earlier steps
 * left. Make picks a builder by the names that Shipped lists, so the two have to agree. Sphere
 * stands apart and works out its size and colour bands from its arguments.
 */
#include "authoring/SampleModels.h"

#include <algorithm>
#include <cmath>

#include "authoring/ModelBuilder.h"
#include "engine/math/Color.h"

namespace tessera {
namespace {

// A cheap, fixed hash of a cell, for scattering details without a random generator.
uint32_t CellHash(const glm::ivec3& c) {
  // Unsigned arithmetic makes negative coordinates and overflowing products wrap instead of being
  // undefined. The shifts below mix high bits into the low ones. Cell (0, 0, 0) hashes to 0, so it
  // passes any test of the form h % n == 0.
  uint32_t h = static_cast<uint32_t>(c.x) * 73856093u ^ static_cast<uint32_t>(c.y) * 19349663u ^
               static_cast<uint32_t>(c.z) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h ^ (h >> 15);
}

// A disc one cube thick at y 0, so whatever stands on it starts at y 1.
void Lawn(ModelBuilder& b, float radius, int color) {
  b.FillCylinder({0.0f, 0.0f}, radius, 0, 0, color);
}

ModelAsset Mushroom() {
  ModelBuilder b("Mushroom");
  const int cap = b.AddColor(214, 48, 49);
  const int spot = b.AddColor(250, 248, 240);
  const int stem = b.AddColor(240, 226, 192);
  const int gills = b.AddColor(196, 160, 120);
  const int grass = b.AddColor(106, 176, 76);
  const int flower = b.AddColor(255, 213, 79);
  Lawn(b, 11.5f, grass);
  b.FillEllipsoid({0.0f, 11.0f, 0.0f}, {11.5f, 9.0f, 11.5f}, cap);
  // Cuts the ellipsoid, which reaches from y 2 to 20, down to a dome that starts at y 12. Only cap
  // cells are emptied, so the grass at y 0 stays.
  for (int z = -12; z <= 12; ++z)
    for (int x = -12; x <= 12; ++x)
      for (int y = 0; y < 12; ++y)
        if (b.Get({x, y, z}) == cap) b.Set({x, y, z}, -1);
  b.FillCylinder({0.0f, 0.0f}, 3.6f, 1, 11, stem);
  // The underside of the cap, around the stem.
  b.Recolor([&](const glm::ivec3& c, int color) {
    return color == cap && c.y == 12 && (c.x * c.x + c.z * c.z) < 100 ? gills : -1;
  });
  // White spots on the cap.
  const glm::vec3 spots[] = {{-6, 17, -6}, {3, 19, -5}, {-7, 15, 3},  {6, 16, 4}, {0, 20, 1},
                             {-2, 16, -9}, {8, 14, -4}, {-9, 13, -2}, {2, 15, 9}, {-4, 18, 5}};
  b.Recolor([&](const glm::ivec3& c, int color) {
    // Only cap cells can turn into spots, so a spot near the rim does not spill onto the gills
    // painted just before.
    if (color != cap) return -1;
    for (const glm::vec3& s : spots)
      if (glm::distance(glm::vec3(c), s) < 2.3f) return spot;
    return -1;
  });
  // A few flowers in the grass.
  for (const glm::ivec3 f :
       {glm::ivec3(-8, 1, -6), glm::ivec3(7, 1, -7), glm::ivec3(-9, 1, 5), glm::ivec3(8, 1, 6)})
    b.Set(f, flower);
  return b.Build();
}

ModelAsset Tree() {
  ModelBuilder b("Tree");
  const int trunk = b.AddColor(121, 85, 58);
  const int dark = b.AddColor(46, 125, 50);
  const int light = b.AddColor(102, 187, 106);
  const int apple = b.AddColor(229, 57, 53);
  const int grass = b.AddColor(139, 195, 74);
  Lawn(b, 10.5f, grass);
  b.FillCylinder({0.0f, 0.0f}, 2.2f, 1, 12, trunk);
  b.FillBox({-5, 9, 0}, {-2, 10, 0}, trunk);  // a branch
  b.FillEllipsoid({0.0f, 18.0f, 0.0f}, {8.5f, 7.0f, 8.5f}, dark);
  b.FillEllipsoid({-5.5f, 14.0f, 1.5f}, {5.0f, 4.5f, 5.0f}, dark);
  b.FillEllipsoid({5.0f, 15.0f, -2.0f}, {5.0f, 4.5f, 5.0f}, dark);
  // Light leaves on the upper, sunny side; apples scattered on the surface.
  b.Recolor([&](const glm::ivec3& c, int color) {
    if (color != dark) return -1;
    const uint32_t h = CellHash(c);
    // Apples are tested first, so they win over light leaves at any height.
    if (h % 37 == 0) return apple;
    // Above y 17 a leaf stays dark only if its hash is a multiple of 3 but not of 5: 9 stays dark,
    // 15 turns light through the second test. From y 15 to 17 only multiples of 5 turn light.
    return (c.y > 17 && h % 3 != 0) || (c.y > 14 && h % 5 == 0) ? light : -1;
  });
  return b.Build();
}

ModelAsset Duck() {
  ModelBuilder b("Duck");
  const int body = b.AddColor(253, 216, 53);
  const int wing = b.AddColor(249, 168, 37);
  const int beak = b.AddColor(251, 110, 0);
  const int eye = b.AddColor(33, 33, 33);
  const int water = b.AddColor(79, 195, 247);
  const int foam = b.AddColor(225, 245, 254);
  b.FillCylinder({0.0f, 0.0f}, 12.0f, 0, 0, water);
  b.Recolor([&](const glm::ivec3& c, int color) {
    return color == water && CellHash(c) % 7 == 0 ? foam : -1;
  });
  b.FillEllipsoid({0.0f, 6.0f, 1.0f}, {7.0f, 5.5f, 9.5f}, body);
  b.FillBox({-2, 7, 9}, {1, 10, 11}, body);  // tail
  b.FillEllipsoid({0.0f, 14.0f, -5.0f}, {4.8f, 4.8f, 4.8f}, body);
  b.FillBox({-2, 12, -12}, {1, 13, -9}, beak);
  b.Recolor([&](const glm::ivec3& c, int color) {
    // The height limits keep the wings on the flanks, clear of most of the head, which shares the
    // body colour.
    return color == body && std::abs(c.x) >= 5 && c.y >= 5 && c.y <= 9 && c.z >= -3 && c.z <= 6
               ? wing
               : -1;
  });
  // An eye only replaces a cube that is already there, so changing the head's shape cannot leave
  // an eye floating.
  for (const glm::ivec3 e : {glm::ivec3(-3, 15, -9), glm::ivec3(2, 15, -9), glm::ivec3(-5, 15, -7),
                             glm::ivec3(4, 15, -7)})
    if (b.Get(e) >= 0) b.Set(e, eye);
  return b.Build();
}

ModelAsset House() {
  ModelBuilder b("House");
  const int wall = b.AddColor(245, 235, 215);
  const int roof = b.AddColor(198, 40, 40);
  const int door = b.AddColor(109, 76, 65);
  const int glass = b.AddColor(144, 202, 249);
  const int chimney = b.AddColor(120, 120, 128);
  const int lawn = b.AddColor(124, 179, 66);
  const int path = b.AddColor(189, 189, 189);
  b.FillBox({-12, 0, -12}, {12, 0, 11}, lawn);
  b.FillBox({-1, 0, -12}, {1, 0, -7}, path);
  b.FillBox({-8, 1, -6}, {8, 10, 6}, wall);
  // Each layer is one cube higher and one shorter at both z ends: k = 0 covers z -7 to 7 at y 11,
  // and k = 7 leaves a ridge one cube wide at y 18. The roof overhangs the walls by one cube.
  for (int k = 0; k <= 7; ++k) b.FillBox({-9, 11 + k, -7 + k}, {9, 11 + k, 7 - k}, roof);
  b.FillBox({4, 13, 1}, {6, 19, 3}, chimney);
  // Door and windows on the sides the camera sees first (-z and -x).
  b.FillBox({-1, 1, -6}, {1, 5, -6}, door);
  for (const int x : {-6, 4}) b.FillBox({x, 5, -6}, {x + 2, 7, -6}, glass);
  for (const int z : {-3, 2}) b.FillBox({-8, 5, z}, {-8, 7, z + 1}, glass);
  b.FillBox({-6, 5, 6}, {-4, 7, 6}, glass);
  b.FillBox({8, 5, -2}, {8, 7, 1}, glass);
  return b.Build();
}

}  // namespace

const std::vector<SampleModels::Entry>& SampleModels::Shipped() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. A new entry also needs a branch in Make, or its asset comes out empty.
  static const std::vector<Entry> entries = {
      {"Nature", "models/nature/", "Mushroom"},
      {"Nature", "models/nature/", "Tree"},
      {"Friends", "models/friends/", "Duck"},
      {"Friends", "models/friends/", "House"},
  };
  return entries;
}

ModelAsset SampleModels::Make(const std::string& modelName) {
  if (modelName == "Mushroom") return Mushroom();
  if (modelName == "Tree") return Tree();
  if (modelName == "Duck") return Duck();
  if (modelName == "House") return House();
  return {};
}

ModelAsset SampleModels::Sphere(int cubes, int groups) {
  // At least one group, which avoids a division by zero below and makes sure colour 0 exists for
  // the fill.
  groups = std::max(groups, 1);
  // A voxel sphere's shell holds about 10.3 r^2 cubes.
  const float radius = std::sqrt(static_cast<float>(std::max(cubes, 1)) / 10.3f);
  ModelBuilder b("Sphere");
  for (int g = 0; g < groups; ++g)
    b.AddColor(engine::HSVToRGB(static_cast<float>(g) / static_cast<float>(groups), 0.6f, 0.92f));
  // Centred one radius up, so the sphere starts at y 0 and the band formula needs no offset.
  b.FillEllipsoid(glm::vec3(0.0f, radius, 0.0f), glm::vec3(radius), 0);
  const float height = 2.0f * radius;
  // Bands are horizontal slices. For 1000 cubes the radius is about 9.85 and the height 19.7; with
  // 4 groups, y 10 gives 10.5 / 19.7 * 4 = 2.13, so band 2.
  b.Recolor([&](const glm::ivec3& c, int) {
    const int band =
        static_cast<int>((static_cast<float>(c.y) + 0.5f) / height * static_cast<float>(groups));
    // The band is used directly as a colour index, so a top row that rounds up to `groups` must be
    // pulled back.
    return std::clamp(band, 0, groups - 1);
  });
  return b.Build();
}

}  // namespace tessera
