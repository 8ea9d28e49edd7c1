// ui::Text: a UTF-8 label (font size, bold, colour, alignment, wrapping, truncation, best fit),
// laid out again only when something changed. Does not edit text or take keyboard input.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

class Text : public Graphic {
 public:
  [[nodiscard]] const std::string& GetText() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }

  int fontSize = 32;  // canvas units (the em square)
  bool bold = false;
  HorizontalAlign horizontalAlign = HorizontalAlign::Left;
  VerticalAlign verticalAlign = VerticalAlign::Top;
  bool wrap = true;       // break lines at the rectangle's width
  bool truncate = false;  // drop lines below the rectangle
  float lineSpacing = 1;
  // Best fit: the largest whole size from minSize to maxSize at which the text fits the
  // rectangle with no word cut across lines (minSize when none does).
  bool bestFit = false;
  int minSize = 10;
  int maxSize = 40;
  // A font of its own; the UI system's regular or bold face when empty.
  std::shared_ptr<Font> font;

  // The size used at the last layout (differs from fontSize with best fit), canvas units.
  [[nodiscard]] float UsedFontSize() const { return usedSize_; }
  // Width and height the text needs on one line per paragraph, canvas units.
  [[nodiscard]] glm::vec2 PreferredSize();
  // The layout for the current rectangle (pixels), laid out if stale.
  const TextLayout& CurrentLayout();

  void Populate(UiDrawList& out, const GraphicPlacement& placement) override;

 private:
  Font* ResolveFont();
  const TextLayout& LayoutFor(glm::vec2 boxPixels, float canvasScale);

  std::string text_;
  TextLayout layout_;
  float usedSize_ = 0;
  // What the cached layout was made from (the text is compared separately, without a copy).
  struct Key {
    const Font* font = nullptr;
    int fontSize = 0, minSize = 0, maxSize = 0;
    bool bestFit = false, wrap = false, truncate = false;
    float lineSpacing = 0;
    HorizontalAlign h = HorizontalAlign::Left;
    VerticalAlign v = VerticalAlign::Top;
    glm::vec2 box{-1.0f};
    float scale = 0;
    bool operator==(const Key&) const = default;
  } key_;
  std::string laidOutText_;
  bool laidOut_ = false;
};

}  // namespace engine::ui
