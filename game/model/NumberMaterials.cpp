#include "game/model/NumberMaterials.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>

#include "engine/render/Texture.h"

namespace tessera {
namespace {

// 5 x 7 digits, top row first.
constexpr std::array<std::array<const char*, 7>, 10> DIGITS = {{
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
    {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
    {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."},
}};
constexpr int GLYPH_W = 5;
constexpr int GLYPH_H = 7;
constexpr int SUPERSAMPLE = 4;
// The digits fill at most this much of the face's width and height.
constexpr float INK_WIDTH = 0.72f;
constexpr float INK_HEIGHT = 0.56f;

// A shape beside the digits: as tall as they are, this many cells wide, one and a half cells
// apart from them; with it the ink may use a little more of the face's width.
constexpr float SHAPE_CELLS = 6.0f;
constexpr float SHAPE_GAP = 1.5f;
constexpr float SHAPED_INK_WIDTH = 0.84f;

// The size of one glyph cell, as a fraction of the face, for a number of `digits` digits.
float CellFraction(int digits, bool shaped = false) {
  const float cellsWide =
      static_cast<float>(digits * GLYPH_W + (digits - 1)) +  // one empty cell between digits
      (shaped ? SHAPE_CELLS + SHAPE_GAP : 0.0f);
  return std::min((shaped ? SHAPED_INK_WIDTH : INK_WIDTH) / cellsWide,
                  INK_HEIGHT / static_cast<float>(GLYPH_H));
}

bool InTriangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy) {
  const auto side = [&](float px, float py, float qx, float qy) {
    return (qx - px) * (y - py) - (qy - py) * (x - px);
  };
  const float d1 = side(ax, ay, bx, by), d2 = side(bx, by, cx, cy), d3 = side(cx, cy, ax, ay);
  return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

bool InCircle(float x, float y, float cx, float cy, float r) {
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// Whether (x, y), both in -1..1 with y up, lies inside shape `shape` (the palette's ● ▲ ■ ◆ ★ ✚ ♥
// ♣ ♠ ✖ ▼ ◐, in that order).
bool InShape(int shape, float x, float y) {
  switch (shape) {
    case 0:
      return InCircle(x, y, 0, 0, 0.86f);
    case 1:
      return InTriangle(x, y, 0, 0.92f, -0.96f, -0.78f, 0.96f, -0.78f);
    case 2:
      return std::abs(x) <= 0.76f && std::abs(y) <= 0.76f;
    case 3:
      return std::abs(x) + std::abs(y) <= 0.98f;
    case 4: {  // five points, even-odd over the outline
      constexpr int POINTS = 10;
      bool inside = false;
      auto vertex = [](int i) {
        const float r = i % 2 == 0 ? 1.0f : 0.42f;
        const float a = 1.5707963f + static_cast<float>(i) * 3.1415927f / 5.0f;
        return std::pair{r * std::cos(a), r * std::sin(a) - 0.06f};
      };
      for (int i = 0, j = POINTS - 1; i < POINTS; j = i++) {
        const auto [xi, yi] = vertex(i);
        const auto [xj, yj] = vertex(j);
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
      }
      return inside;
    }
    case 5:
      return (std::abs(x) <= 0.3f && std::abs(y) <= 0.92f) ||
             (std::abs(y) <= 0.3f && std::abs(x) <= 0.92f);
    case 6:
      return InCircle(x, y, -0.44f, 0.32f, 0.46f) || InCircle(x, y, 0.44f, 0.32f, 0.46f) ||
             InTriangle(x, y, -0.88f, 0.16f, 0.88f, 0.16f, 0, -0.9f);
    case 7:
      return InCircle(x, y, 0, 0.46f, 0.36f) || InCircle(x, y, -0.46f, -0.12f, 0.36f) ||
             InCircle(x, y, 0.46f, -0.12f, 0.36f) ||
             InTriangle(x, y, 0, 0.1f, -0.32f, -0.92f, 0.32f, -0.92f);
    case 8:
      return InCircle(x, y, -0.42f, -0.14f, 0.42f) || InCircle(x, y, 0.42f, -0.14f, 0.42f) ||
             InTriangle(x, y, -0.82f, -0.02f, 0.82f, -0.02f, 0, 0.96f) ||
             InTriangle(x, y, 0, -0.2f, -0.32f, -0.92f, 0.32f, -0.92f);
    case 9: {
      const float u = (x + y) * 0.70710678f, v = (x - y) * 0.70710678f;
      return (std::abs(u) <= 0.26f && std::abs(v) <= 0.98f) ||
             (std::abs(v) <= 0.26f && std::abs(u) <= 0.98f);
    }
    case 10:
      return InTriangle(x, y, 0, -0.92f, -0.96f, 0.78f, 0.96f, 0.78f);
    case 11: {
      const float r2 = x * x + y * y;
      return r2 <= 0.86f * 0.86f && (x <= 0 || r2 >= 0.62f * 0.62f);
    }
    default:
      return false;
  }
}

const engine::Color BACKGROUND = engine::FromRGBA8(242, 242, 242);
const engine::Color BORDER = engine::FromRGBA8(200, 200, 204);
const engine::Color INK = engine::FromRGBA8(64, 64, 72);
const engine::Color HATCH = engine::FromRGBA8(206, 206, 212);

// The glyph as a smooth shape: the 5 x 7 cells blended bilinearly and cut at a level a little
// under one half, so strokes keep one cell of width, corners round off and diagonal steps join.
float GlyphCoverage(const std::array<const char*, 7>& glyph, float u, float v) {
  auto cell = [&](int col, int row) -> float {
    if (col < 0 || col >= GLYPH_W || row < 0 || row >= GLYPH_H) return 0.0f;
    return glyph[static_cast<size_t>(row)][col] == '#' ? 1.0f : 0.0f;
  };
  // (u, v) in cells from the glyph's top-left corner; cell centres sit at half steps.
  const float x = u - 0.5f;
  const float y = v - 0.5f;
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0);
  const float fy = y - static_cast<float>(y0);
  const float top = cell(x0, y0) * (1 - fx) + cell(x0 + 1, y0) * fx;
  const float bottom = cell(x0, y0 + 1) * (1 - fx) + cell(x0 + 1, y0 + 1) * fx;
  return top * (1 - fy) + bottom * fy;
}

}  // namespace

namespace {

engine::Image DrawNumberImage(int colorIndex, int size, int shape, bool hatched);

// Drawing a picture takes milliseconds (supersampled glyphs); a model of many colours would pay
// that for each on the pick's frame.
struct NumberImageCache {
  std::mutex mutex;
  std::map<std::tuple<int, int, int, bool>, engine::Image> images;
};

NumberImageCache& ImageCache() {
  static NumberImageCache cache;
  return cache;
}

}  // namespace

engine::Image NumberMaterials::MakeNumberImage(int colorIndex, int size, int shape, bool hatched) {
  colorIndex = std::max(0, colorIndex);
  if (shape < 0 || shape >= SHAPE_COUNT) shape = -1;
  const auto key = std::make_tuple(colorIndex, size, shape, hatched);
  NumberImageCache& cache = ImageCache();
  {
    std::lock_guard lock(cache.mutex);
    if (const auto it = cache.images.find(key); it != cache.images.end()) return it->second;
  }
  engine::Image image = DrawNumberImage(colorIndex, size, shape, hatched);
  std::lock_guard lock(cache.mutex);
  return cache.images.emplace(key, std::move(image)).first->second;
}

void NumberMaterials::ResetStatics() {
  withShapes = false;
  NumberImageCache& cache = ImageCache();
  std::lock_guard lock(cache.mutex);
  cache.images.clear();
}

void NumberMaterials::PrepareNumberImages(int count) {
  for (int i = 0; i < count; ++i) (void)MakeNumberImage(i);
}

namespace {

engine::Image DrawNumberImage(int colorIndex, int size, int shape, bool hatched) {
  size = std::max(size, 8);
  const int big = size * SUPERSAMPLE;
  engine::Image image(big, big, 4);
  image.Fill(BORDER);
  // The light square inside a thin border, so neighbouring cubes read as separate tiles.
  const int border = std::max(1, big / 32);
  for (int y = border; y < big - border; ++y)
    for (int x = border; x < big - border; ++x) image.SetPixel(x, y, BACKGROUND);
  if (hatched) {
    // Diagonal stripes: they read as a pattern without hiding the ink.
    const int period = std::max(4, big / 5);
    for (int y = border; y < big - border; ++y)
      for (int x = border; x < big - border; ++x)
        if ((x + y) % period < period * 2 / 5) image.SetPixel(x, y, HATCH);
  }

  const std::string text = std::to_string(std::max(0, colorIndex) + 1);
  const int n = static_cast<int>(text.size());
  const bool shaped = shape >= 0 && shape < NumberMaterials::SHAPE_COUNT;
  const float cell = static_cast<float>(big) * CellFraction(n, shaped);
  // Centre the ink, not the cells: "1" leaves its first column empty.
  auto inkColumns = [](char digit) {
    const auto& glyph = DIGITS[static_cast<size_t>(digit - '0')];
    int first = GLYPH_W, last = -1;
    for (const char* row : glyph)
      for (int col = 0; col < GLYPH_W; ++col)
        if (row[col] == '#') first = std::min(first, col), last = std::max(last, col);
    return std::pair{first, last};
  };
  const int inkLeft = inkColumns(text.front()).first;
  const int inkRight = (n - 1) * (GLYPH_W + 1) + inkColumns(text.back()).second + 1;
  const float lead =
      shaped ? SHAPE_CELLS + SHAPE_GAP : 0.0f;  // the shape's cells before the digits
  const float left =
      (static_cast<float>(big) - cell * (static_cast<float>(inkRight + inkLeft) + lead)) * 0.5f +
      cell * lead;
  const float bottom = (static_cast<float>(big) - cell * GLYPH_H) * 0.5f;
  const float top = bottom + cell * GLYPH_H;
  if (shaped) {
    // The shape's box: SHAPE_CELLS wide, as tall as the digits, ending the gap before them.
    const float half = cell * std::min(SHAPE_CELLS, static_cast<float>(GLYPH_H)) * 0.5f;
    const float cx =
        left + cell * static_cast<float>(inkLeft) - cell * (SHAPE_GAP + SHAPE_CELLS * 0.5f);
    const float cy = (bottom + top) * 0.5f;
    const int xa = std::max(0, static_cast<int>(cx - half) - 1),
              xb = std::min(big, static_cast<int>(cx + half) + 2);
    const int ya = std::max(0, static_cast<int>(cy - half) - 1),
              yb = std::min(big, static_cast<int>(cy + half) + 2);
    for (int y = ya; y < yb; ++y)
      for (int x = xa; x < xb; ++x)
        if (InShape(shape, (static_cast<float>(x) + 0.5f - cx) / half,
                    (static_cast<float>(y) + 0.5f - cy) / half))
          image.SetPixel(x, y, INK);
  }
  for (int d = 0; d < n; ++d) {
    const auto& glyph = DIGITS[static_cast<size_t>(text[static_cast<size_t>(d)] - '0')];
    const float x0 = left + cell * static_cast<float>(d * (GLYPH_W + 1));
    const int xa = std::max(0, static_cast<int>(x0 - cell));
    const int xb = std::min(big, static_cast<int>(x0 + cell * (GLYPH_W + 1)));
    const int ya = std::max(0, static_cast<int>(bottom - cell));
    const int yb = std::min(big, static_cast<int>(top + cell));
    for (int y = ya; y < yb; ++y)
      for (int x = xa; x < xb; ++x) {
        // Image rows run upward, glyph rows downward.
        const float u = (static_cast<float>(x) + 0.5f - x0) / cell;
        const float v = (top - static_cast<float>(y) - 0.5f) / cell;
        if (GlyphCoverage(glyph, u, v) > 0.42f) image.SetPixel(x, y, INK);
      }
  }
  return image.Resize(size, size, engine::ResizeFilter::Box);
}

}  // namespace

float NumberMaterials::DigitHeight(int colorIndex) {
  return DigitHeight(colorIndex, withShapes);
}

float NumberMaterials::DigitHeight(int colorIndex, bool shaped) {
  const int digits = static_cast<int>(std::to_string(std::max(0, colorIndex) + 1).size());
  return CellFraction(digits, shaped) * GLYPH_H;
}

float NumberMaterials::SmallestDigitHeight(int colorCount) {
  float smallest = DigitHeight(0);
  // Numbers only get longer as the index grows: the last one is the smallest.
  if (colorCount > 1) smallest = std::min(smallest, DigitHeight(colorCount - 1));
  return smallest;
}

bool NumberMaterials::ShowShape(engine::Material& material, int colorIndex, int shape,
                                bool hatched) {
  const engine::TexturePtr& texture = material.MainTexture();
  if (!texture) return false;
  if (shape < 0 || shape >= SHAPE_COUNT) shape = -1;
  const std::string name = "Number" + std::to_string(colorIndex + 1) +
                           (shape >= 0 ? "/shape" + std::to_string(shape) : "") +
                           (hatched ? "/hatched" : "");
  if (texture->Name() == name) return true;
  texture->SetImage(MakeNumberImage(colorIndex, TEXTURE_SIZE, shape, hatched));
  texture->SetName(name);
  return true;
}

engine::MaterialPtr NumberMaterials::MakeNumberMaterial(int colorIndex) {
  auto material = std::make_shared<engine::Material>("Number" + std::to_string(colorIndex + 1),
                                                     engine::MaterialKind::Numbered,
                                                     engine::Color::White());
  auto texture = std::make_shared<engine::Texture>(MakeNumberImage(colorIndex),
                                                   "Number" + std::to_string(colorIndex + 1));
  texture->SetMipmaps(true);
  material->SetMainTexture(std::move(texture));
  return material;
}

engine::MaterialPtr NumberMaterials::MakeColorMaterial() {
  auto material = std::make_shared<engine::Material>("PaintedCubes", engine::MaterialKind::Lit,
                                                     engine::Color::White());
  material->SetDepthBias(engine::PAINTED_DEPTH_BIAS);
  return material;
}

engine::MaterialPtr NumberMaterials::MakeLodMaterial() {
  return std::make_shared<engine::Material>("FarView", engine::MaterialKind::Lit,
                                            engine::FromRGBA8(235, 235, 238));
}

void NumberMaterials::Ensure(std::vector<engine::MaterialPtr>& materials, int count) {
  if (count > static_cast<int>(materials.size())) materials.resize(static_cast<size_t>(count));
  for (size_t i = 0; i < materials.size() && static_cast<int>(i) < count; ++i)
    if (!materials[i]) materials[i] = MakeNumberMaterial(static_cast<int>(i));
}

}  // namespace tessera
