#include "game/model/NumberMaterials.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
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

// The size of one glyph cell, as a fraction of the face, for a number of `digits` digits.
float CellFraction(int digits) {
  const int cellsWide = digits * GLYPH_W + (digits - 1);  // one empty cell between digits
  return std::min(INK_WIDTH / static_cast<float>(cellsWide), INK_HEIGHT / static_cast<float>(GLYPH_H));
}

const engine::Color BACKGROUND = engine::FromRGBA8(242, 242, 242);
const engine::Color BORDER = engine::FromRGBA8(200, 200, 204);
const engine::Color INK = engine::FromRGBA8(64, 64, 72);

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

engine::Image NumberMaterials::MakeNumberImage(int colorIndex, int size) {
  size = std::max(size, 8);
  const int big = size * SUPERSAMPLE;
  engine::Image image(big, big, 4);
  image.Fill(BORDER);
  // The light square inside a thin border, so neighbouring cubes read as separate tiles.
  const int border = std::max(1, big / 32);
  for (int y = border; y < big - border; ++y)
    for (int x = border; x < big - border; ++x) image.SetPixel(x, y, BACKGROUND);

  const std::string text = std::to_string(std::max(0, colorIndex) + 1);
  const int n = static_cast<int>(text.size());
  const float cell = static_cast<float>(big) * CellFraction(n);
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
  const float left = (static_cast<float>(big) - cell * static_cast<float>(inkRight + inkLeft)) * 0.5f;
  const float bottom = (static_cast<float>(big) - cell * GLYPH_H) * 0.5f;
  const float top = bottom + cell * GLYPH_H;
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

float NumberMaterials::DigitHeight(int colorIndex) {
  const int digits = static_cast<int>(std::to_string(std::max(0, colorIndex) + 1).size());
  return CellFraction(digits) * GLYPH_H;
}

float NumberMaterials::SmallestDigitHeight(int colorCount) {
  float smallest = DigitHeight(0);
  // Numbers only get longer as the index grows: the last one is the smallest.
  if (colorCount > 1) smallest = std::min(smallest, DigitHeight(colorCount - 1));
  return smallest;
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
