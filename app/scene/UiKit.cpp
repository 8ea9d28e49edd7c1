/*
 * Builds the game's widgets as scene objects under a caller's parent. Stretched and Pinned create
 * an object with its RectTransform, Fill and Label put an image or text on it, and the buttons,
 * badges and icons are combinations of these. Nothing is kept here: the result lives in the scene
 * tree, and a returned pointer is the handle for later changes. Icons are stacks of flat shapes in
 * which a later sibling covers an earlier one, so the order of creation is part of the drawing.
 */
#include "app/scene/UiKit.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ui/LocalizedText.h"

namespace tessera::uikit {

using engine::SceneObject;
using engine::ui::Image;
using engine::ui::RectTransform;
using engine::ui::Text;

SceneObject* Stretched(engine::Scene& scene, const std::string& name, SceneObject* parent, glm::vec2 anchorMin,
                       glm::vec2 anchorMax, glm::vec2 offsetMin, glm::vec2 offsetMax) {
  auto* o = scene.CreateObject(name, parent);
  auto* rt = o->AddComponent<RectTransform>();
  rt->SetAnchors(anchorMin, anchorMax);
  // Size and position are cleared first, so the two offsets are applied to a rectangle that
  // coincides with its anchors.
  rt->sizeDelta = glm::vec2(0.0f);
  rt->anchoredPosition = glm::vec2(0.0f);
  rt->SetOffsetMin(offsetMin);
  rt->SetOffsetMax(offsetMax);
  return o;
}

SceneObject* Pinned(engine::Scene& scene, const std::string& name, SceneObject* parent, glm::vec2 anchor,
                    glm::vec2 size, glm::vec2 position, glm::vec2 pivot) {
  auto* o = scene.CreateObject(name, parent);
  o->AddComponent<RectTransform>()->Pin(anchor, size, position, pivot);
  return o;
}

// Reuses an Image the object already has, so a second call recolours it instead of stacking
// another. The raycastTarget flag is left as it was; decorative callers clear it themselves.
Image* Fill(SceneObject* object, const engine::Color& color, float cornerRadius) {
  auto* img = object->GetComponent<Image>();
  if (!img) img = object->AddComponent<Image>();
  img->SetColor(color);
  img->cornerRadius = cornerRadius;
  return img;
}

Image* Circle(engine::Scene& scene, const std::string& name, SceneObject* parent, glm::vec2 anchor, float diameter,
              const engine::Color& color, glm::vec2 position) {
  // A corner radius of half the side turns the square into a disc: diameter 52 gives radius 26.
  auto* img = Fill(Pinned(scene, name, parent, anchor, glm::vec2(diameter), position), color, diameter * 0.5f);
  img->raycastTarget = false;
  return img;
}

// Unlike Fill, this adds a Text without looking for an existing one, so call it once per object.
Text* Label(SceneObject* object, const std::string& text, int size, const engine::Color& color, bool bold) {
  auto* t = object->AddComponent<Text>();
  t->SetText(text);
  t->fontSize = size;
  t->SetColor(color);
  t->bold = bold;
  t->horizontalAlign = engine::ui::HorizontalAlign::Center;
  t->verticalAlign = engine::ui::VerticalAlign::Middle;
  t->raycastTarget = false;
  return t;
}

Text* PhraseLabel(SceneObject* object, const std::string& phraseName, int size, const engine::Color& color,
                  bool bold) {
  auto* t = Label(object, "", size, color, bold);
  // The text may shrink to half its size, but not below 10: size 30 fits between 15 and 30, size
  // 16 between 10 and 16.
  t->bestFit = true;
  t->maxSize = size;
  t->minSize = std::max(10, size / 2);
  object->AddComponent<LocalizedText>()->phraseName = phraseName;
  return t;
}

engine::ui::Button* MakeButton(SceneObject* object, const engine::Color& color, float cornerRadius) {
  Fill(object, color, cornerRadius);
  return object->AddComponent<engine::ui::Button>();
}

Text* Glyph(engine::Scene& scene, SceneObject* parent, const std::string& glyph, int size, const engine::Color& color) {
  auto* t = Label(Stretched(scene, "Glyph", parent), glyph, size, color, true);
  t->wrap = false;
  return t;
}

Text* Badge(engine::Scene& scene, SceneObject* parent, const std::string& name) {
  // The badge's centre sits 6 units inside the parent's top right corner. Radius 20 is half the
  // height of 40, which makes the ends fully round.
  auto* badge = Pinned(scene, name, parent, {1, 1}, {52, 40}, {-6, -6}, {0.5f, 0.5f});
  Fill(badge, colors::BADGE, 20)->raycastTarget = false;
  // The label has its own child object, so hiding the whole badge means reaching that child's
  // parent, not the returned text's object.
  auto* t = Label(Stretched(scene, "Count", badge), "0", 24, engine::Color::White(), true);
  t->wrap = false;
  return t;
}

// Replaces the object's local rotation rather than adding to it. Positive angles turn
// counterclockwise, so the top of an upright bar leans left.
void Rotate(SceneObject* object, float degrees) {
  object->GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1)));
}

void IconMagnifier(engine::Scene& scene, SceneObject* parent, const engine::Color& color,
                   const engine::Color& background) {
  auto* handle = Pinned(scene, "Handle", parent, {0.5f, 0.5f}, {16, 40}, {17, -17});
  Fill(handle, color, 8)->raycastTarget = false;
  Rotate(handle, 45);
  Circle(scene, "Ring", parent, {0.5f, 0.5f}, 52, color, {-6, 6});
  // The hole is painted, not cut out, so `background` must match what lies behind the icon. The
  // ring left visible is (52 - 34) / 2 = 9 units wide.
  Circle(scene, "Lens", parent, {0.5f, 0.5f}, 34, background, {-6, 6});
}

void IconBomb(engine::Scene& scene, SceneObject* parent) {
  // The fuse leans left, clear of the count badge at the top right.
  auto* fuse = Pinned(scene, "Fuse", parent, {0.5f, 0.5f}, {10, 22}, {-14, 24});
  Fill(fuse, colors::MUTED, 4)->raycastTarget = false;
  Rotate(fuse, 35);
  // Sits on the fuse's upper tip: half its length, 11, turned by 35 degrees from (-14, 24) ends
  // near (-20, 33).
  Circle(scene, "Spark", parent, {0.5f, 0.5f}, 14, colors::GOLD, {-21, 34});
  // Created after the fuse so that it hides the fuse's lower end.
  Circle(scene, "Body", parent, {0.5f, 0.5f}, 52, colors::INK, {-2, -4});
  Circle(scene, "Shine", parent, {0.5f, 0.5f}, 12, engine::Color{1, 1, 1, 0.6f}, {10, 6});
}

void IconLock(engine::Scene& scene, SceneObject* parent, const engine::Color& color) {
  Circle(scene, "Shackle", parent, {0.5f, 0.5f}, 40, color, {0, 12});
  // This hole and the keyhole use a fixed dark grey, so they follow neither `color` nor the
  // backdrop.
  Circle(scene, "ShackleHole", parent, {0.5f, 0.5f}, 24, engine::Color{0.25f, 0.25f, 0.3f, 1}, {0, 12});
  // The body's top edge is at -10 + 20 = 10, so it covers the lower part of the ring and leaves an
  // arch.
  auto* body = Pinned(scene, "Body", parent, {0.5f, 0.5f}, {52, 40}, {0, -10});
  Fill(body, color, 8)->raycastTarget = false;
  Circle(scene, "Keyhole", parent, {0.5f, 0.5f}, 10, engine::Color{0.25f, 0.25f, 0.3f, 1}, {0, -8});
}

void IconCoin(engine::Scene& scene, SceneObject* parent, float diameter) {
  Circle(scene, "Coin", parent, {0.5f, 0.5f}, diameter, colors::GOLD_DARK);
  // For a diameter of 100 the face is 74 across, leaving a rim of 13 on each side.
  Circle(scene, "CoinFace", parent, {0.5f, 0.5f}, diameter * 0.74f, colors::GOLD);
}

void IconSpeaker(engine::Scene& scene, SceneObject* parent, const engine::Color& color, bool off) {
  auto* box = Pinned(scene, "Box", parent, {0.5f, 0.5f}, {14, 20}, {-18, 0});
  Fill(box, color, 2)->raycastTarget = false;
  auto* cone = Pinned(scene, "Cone", parent, {0.5f, 0.5f}, {40, 40}, {-12, 0});
  auto* t = Label(cone, "\xE2\x97\x80", 34, color, false);  // ◀
  t->wrap = false;
  // The state is fixed when the icon is built; showing the other one takes a second icon or a
  // rebuild.
  if (off) {
    auto* bar = Pinned(scene, "Cross", parent, {0.5f, 0.5f}, {8, 60}, {0, 0});
    Fill(bar, colors::BADGE, 4)->raycastTarget = false;
    Rotate(bar, 45);
  } else {
    auto* waves = Pinned(scene, "Waves", parent, {0.5f, 0.5f}, {30, 40}, {14, 2});
    Label(waves, "))", 28, color, true)->wrap = false;
  }
}

void IconPalette(engine::Scene& scene, SceneObject* parent) {
  Circle(scene, "Disc", parent, {0.5f, 0.5f}, 60, colors::SURFACE);
  const engine::Color dots[] = {{0.95f, 0.3f, 0.3f, 1}, {1.0f, 0.8f, 0.2f, 1}, {0.3f, 0.75f, 0.4f, 1},
                                {0.3f, 0.55f, 0.95f, 1}};
  const glm::vec2 at[] = {{-12, 12}, {12, 12}, {12, -12}, {-12, -12}};
  // Colours and positions pair up by index. Each dot reaches about 17 + 10 = 27 units from the
  // centre, inside the disc's radius of 30.
  for (int i = 0; i < 4; ++i) Circle(scene, "Dot", parent, {0.5f, 0.5f}, 20, dots[i], at[i]);
}

void IconTrash(engine::Scene& scene, SceneObject* parent, const engine::Color& color) {
  Fill(Pinned(scene, "Lid", parent, {0.5f, 0.5f}, {34, 6}, {0, 13}), color, 2)->raycastTarget = false;
  Fill(Pinned(scene, "Knob", parent, {0.5f, 0.5f}, {12, 6}, {0, 18}), color, 2)->raycastTarget = false;
  // The bin's top is at -6 + 13 = 7 and the lid's bottom at 13 - 3 = 10; the gap of 3 sets the lid
  // apart.
  Fill(Pinned(scene, "Bin", parent, {0.5f, 0.5f}, {26, 26}, {0, -6}), color, 4)->raycastTarget = false;
}

}  // namespace tessera::uikit
