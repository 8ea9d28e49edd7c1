/*
 * Builds the model import sheet as a tree of UI objects under the canvas, and adds two other entry
 * points: an overlay for a gallery cell and a round plus button for the top bar. The sheet
 * component is created before its widgets because every tap listener takes a reference to it.
 * Construction stores the objects, buttons and colours the component works with in its fields, and
 * taps come back as calls to its methods. The finished sheet starts hidden.
 */
#include "app/scene/ImportUi.h"

#include <string>

#include "app/scene/UiKit.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/gallery/ImportSheet.h"
#include "game/gallery/ModelCallBack.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/UIManager.h"

namespace tessera {
namespace {

using engine::Color;
using engine::Scene;
using engine::SceneObject;
using engine::ui::Button;
using namespace uikit;

// The rows, status line and progress bar take their widths from the card width, and the bottom
// buttons take their position from its height. The offsets measured from the top are plain
// numbers, so a change of height needs those checked by hand.
constexpr float CARD_WIDTH = 640;
constexpr float CARD_HEIGHT = 1080;

// The listener keeps an engine::Ref instead of the raw pointer and resolves it on each tap, so a
// button that outlives the sheet does nothing but click. The sound comes first and is skipped when
// there is no UIManager. `fn` is copied into the listener, so it must not hold references to
// locals of the builder.
template <typename F>
void OnTap(Button* button, ImportSheet* sheet, F fn) {
  button->onClick.AddListener([ref = engine::Ref<ImportSheet>(sheet), fn] {
    if (UIManager::Instance) UIManager::Instance->ButtonClickSound();
    if (ImportSheet* s = ref.Get()) fn(*s);
  });
}

// A pill with a label: a phrase, or a plain text when `phrase` is false.
Button* Pill(Scene& scene, const std::string& name, SceneObject* parent, glm::vec2 size,
             glm::vec2 position, const Color& color, const std::string& text, bool phrase,
             const Color& ink, int textSize = 32) {
  auto* o = Pinned(scene, name, parent, {0.5f, 0.5f}, size, position);
  // A radius of half the height rounds the ends fully: a pill 96 high gets 48.
  auto* b = MakeButton(o, color, size.y * 0.5f);
  auto* labelObject = Stretched(scene, "Label", o, {0, 0}, {1, 1}, {14, 0}, {-14, 0});
  auto* label = phrase ? PhraseLabel(labelObject, text, textSize, ink, true)
                       : Label(labelObject, text, textSize, ink, true);
  label->wrap = false;
  // The label lies over the button, so it is taken out of hit testing and the pointer reaches the
  // button itself.
  label->raycastTarget = false;
  return b;
}

// A row of three choices under a caption.
template <typename F>
SceneObject* ChoiceRow(Scene& scene, SceneObject* parent, const std::string& name, float y,
                       const char* caption, const std::array<std::string, 3>& texts, bool phrases,
                       std::array<engine::Ref<Button>, 3>& buttons, ImportSheet* sheet, F choose) {
  // `y` is the offset of the row's top edge from the parent's top, negative going down. Of the 128
  // units of height the caption takes the upper 40 and the choices the lower 80, which leaves a
  // gap of 8.
  auto* row = Pinned(scene, name, parent, {0.5f, 1}, {CARD_WIDTH - 64, 128}, {0, y}, {0.5f, 1});
  auto* title = PhraseLabel(Stretched(scene, "Caption", row, {0, 1}, {1, 1}, {0, -40}, {0, 0}),
                            caption, 28, colors::MUTED, true);
  title->horizontalAlign = engine::ui::HorizontalAlign::Left;
  title->wrap = false;
  // Three pills and two gaps of 16 fill the row exactly: (576 - 32) / 3 is about 181.3. The
  // centres then fall at about -197.3, 0 and 197.3, which puts the outer edges at -288 and 288.
  const float width = (CARD_WIDTH - 64 - 2 * 16) / 3;
  auto* holder = Stretched(scene, "Choices", row, {0, 0}, {1, 0}, {0, 0}, {0, 80});
  for (int i = 0; i < 3; ++i) {
    const float x = (static_cast<float>(i) - 1) * (width + 16);
    Button* b = Pill(scene, "Choice" + std::to_string(i), holder, {width, 72}, {x, 0},
                     colors::BACKGROUND, texts[static_cast<size_t>(i)], phrases, colors::INK, 30);
    // `i` is captured by value, so each button keeps its own index after the loop has moved on.
    OnTap(b, sheet, [choose, i](ImportSheet& s) { choose(s, i); });
    buttons[static_cast<size_t>(i)] = b;
  }
  return row;
}

}  // namespace

ImportSheet* BuildImportSheet(Scene& scene, SceneObject* canvas) {
  auto* root = Stretched(scene, "ImportSheet", canvas);
  auto* sheet = root->AddComponent<ImportSheet>();
  // The "other" pair matches the colours ChoiceRow gives its pills, so every choice starts out
  // looking unselected.
  sheet->chosenColor = colors::ACCENT;
  sheet->chosenInk = colors::SURFACE;
  sheet->otherColor = colors::BACKGROUND;
  sheet->otherInk = colors::INK;
  sheet->statusInk = colors::INK;
  sheet->faultInk = colors::BADGE;

  // The shade catches every pointer: nothing behind the sheet reacts while it is open.
  auto* shade = Stretched(scene, "Shade", root);
  Fill(shade, colors::SHADE);
  // The panel is the shade and not the root, so hiding it leaves the object that carries the
  // component active.
  sheet->panel = shade;
  auto* card = Pinned(scene, "Card", shade, {0.5f, 0.5f}, {CARD_WIDTH, CARD_HEIGHT});
  Fill(card, colors::SURFACE, 32);

  // The right inset of 136 keeps a long title clear of the close button in the corner.
  auto* title =
      PhraseLabel(Stretched(scene, "Title", card, {0, 1}, {1, 1}, {40, -100}, {-136, -24}),
                  ImportSheet::TITLE_PHRASE, 40, colors::INK, true);
  title->horizontalAlign = engine::ui::HorizontalAlign::Left;
  title->wrap = false;
  auto* closeObject = Pinned(scene, "CloseBtn", card, {1, 1}, glm::vec2(64), {-56, -60});
  auto* close = MakeButton(closeObject, colors::BACKGROUND, 32);
  Glyph(scene, closeObject, "\xE2\x9C\x95", 30, colors::INK);  // ✕
  OnTap(close, sheet, [](ImportSheet& s) { s.Close(); });

  auto* file = Stretched(scene, "FileName", card, {0, 1}, {1, 1}, {40, -148}, {-40, -100});
  auto* fileLabel = Label(file, "", 26, colors::MUTED);
  fileLabel->horizontalAlign = engine::ui::HorizontalAlign::Left;
  fileLabel->wrap = false;
  // A file name can be any length: it stays on one line and shrinks from 26 down to 16 to fit.
  fileLabel->bestFit = true;
  fileLabel->minSize = 16;
  fileLabel->maxSize = 26;
  sheet->fileName = file;

  // What the file gives, at the size and colours chosen below.
  auto* choices = Stretched(scene, "Choices", card);
  // The preview and both choice rows share this parent, so they can be shown or hidden as one.
  sheet->choices = choices;
  auto* frame = Pinned(scene, "Preview", choices, {0.5f, 1}, glm::vec2(360), {0, -160}, {0.5f, 1});
  Fill(frame, Color{0.93f, 0.94f, 0.96f, 1}, 24)->raycastTarget = false;
  auto* pictureObject = Stretched(scene, "Picture", frame, {0, 0}, {1, 1}, {8, 8}, {-8, -8});
  auto* picture = Fill(pictureObject, Color::White(), 16);
  // The picture area is 344 units square after the insets of 8; a picture twice as wide as high is
  // drawn 344 by 172 instead of being stretched.
  picture->preserveAspect = true;
  picture->raycastTarget = false;
  sheet->preview = picture;
  // The preview ends 520 below the card's top. This row covers 540 to 668 and the colour row 684
  // to 812, which stays above the status line that begins at 828.
  sheet->sizeRow =
      ChoiceRow(scene, choices, "SizeRow", -540, "Import/size",
                {"Import/small", "Import/medium", "Import/large"}, true, sheet->sizeButtons, sheet,
                [](ImportSheet& s, int i) { s.ChooseSize(i); });
  // The listener passes the index, not the number on the label: tapping "12" calls
  // ChooseColors(1). Reordering the labels therefore changes what each one selects.
  sheet->colorRow =
      ChoiceRow(scene, choices, "ColorRow", -684, "Import/colors", {"8", "12", "16"}, false,
                sheet->colorButtons, sheet, [](ImportSheet& s, int i) { s.ChooseColors(i); });

  // Without a file: a drop target drawn where the preview would be, the explanation below it.
  auto* howTo = Stretched(scene, "HowTo", card);
  auto* target =
      Pinned(scene, "DropTarget", howTo, {0.5f, 1}, glm::vec2(400), {0, -168}, {0.5f, 1});
  Fill(target, colors::ACCENT_SOFT, 40)->raycastTarget = false;
  auto* arrow = Stretched(scene, "Arrow", target, {0, 0.2f}, {1, 1});
  Glyph(scene, arrow, "\xE2\x86\x93", 200, colors::ACCENT);  // ↓
  auto* kinds = Label(Stretched(scene, "Kinds", target, {0, 0}, {1, 0.3f}, {16, 0}, {-16, 0}),
                      "OBJ · glTF · FBX · PLY · .vox", 26, colors::ACCENT, true);
  kinds->wrap = false;
  kinds->bestFit = true;  // stays inside the drop target
  kinds->minSize = 16;
  kinds->maxSize = 26;
  auto* explanation = PhraseLabel(
      Pinned(scene, "Explanation", howTo, {0.5f, 1}, {CARD_WIDTH - 96, 180}, {0, -600}, {0.5f, 1}),
      ImportSheet::HOW_TO_PHRASE, 36, colors::INK);
  explanation->minSize = 20;
  sheet->howTo = howTo;

  auto* status =
      Pinned(scene, "Status", card, {0.5f, 0}, {CARD_WIDTH - 80, 80}, {0, 172}, {0.5f, 0});
  auto* statusLabel = PhraseLabel(status, ImportSheet::HOW_TO_PHRASE, 30, colors::INK);
  statusLabel->minSize = 18;
  // Looked up only after PhraseLabel has set up the object. The sheet keeps the LocalizedText, so
  // the status can change by phrase.
  sheet->status = status->GetComponent<LocalizedText>();

  auto* bar =
      Pinned(scene, "Progress", card, {0.5f, 0}, {CARD_WIDTH - 80, 20}, {0, 142}, {0.5f, 0});
  Fill(bar, colors::BACKGROUND, 10)->raycastTarget = false;
  // The right anchor sets the filled share of the bar, so the fill starts almost empty; an anchor
  // of 0.5 would cover 280 of the 560 units.
  auto* barFill = Stretched(scene, "Fill", bar, {0, 0}, {0.001f, 1});
  Fill(barFill, colors::PROGRESS, 10)->raycastTarget = false;
  sheet->progressBar = bar;

  // Positions here count from the card's centre, so -540 + 76 puts the pill's centre 76 above the
  // bottom edge. It spans 28 to 124, below the progress bar at 142. The cancel and choose pills
  // are centred on the same spot, so two active at once would overlap.
  Button* make = Pill(scene, "MakeBtn", card, {360, 96}, {0, -CARD_HEIGHT / 2 + 76}, colors::ACCENT,
                      "Import/make", true, colors::SURFACE, 36);
  OnTap(make, sheet, [](ImportSheet& s) { s.Make(); });
  sheet->makeButton = make->Owner();
  Button* cancel = Pill(scene, "CancelBtn", card, {360, 96}, {0, -CARD_HEIGHT / 2 + 76},
                        colors::BACKGROUND, "Common/cancel", true, colors::INK, 36);
  OnTap(cancel, sheet, [](ImportSheet& s) { s.Cancel(); });
  sheet->cancelButton = cancel->Owner();
  // Beside the explanation where the platform has a file chooser: another way than a drop.
  Button* choose = Pill(scene, "ChooseBtn", card, {440, 96}, {0, -CARD_HEIGHT / 2 + 76},
                        colors::ACCENT, ImportSheet::CHOOSE_FILE_PHRASE, true, colors::SURFACE, 34);
  OnTap(choose, sheet, [](ImportSheet& s) { s.ChooseFile(); });
  sheet->chooseButton = choose->Owner();
  choose->Owner()->SetActive(false);
  // Switched off last, once the whole tree under it is built and wired.
  shade->SetActive(false);
  return sheet;
}

// Lays the "add a model" look over a gallery cell, inset by 12 on each side. Its images and texts
// ignore the pointer, so taps still land on the cell underneath. The face starts hidden and is
// stored in `callBack`, which must not be null.
void AddModelFace(Scene& scene, SceneObject* cell, ModelCallBack* callBack) {
  auto* face = Stretched(scene, "AddModel", cell, {0, 0}, {1, 1}, {12, 12}, {-12, -12});
  Fill(face, colors::ACCENT_SOFT, 16)->raycastTarget = false;
  Glyph(scene, Stretched(scene, "Plus", face, {0, 0.3f}, {1, 1}), "+", 110, colors::ACCENT)
      ->raycastTarget = false;
  auto* caption =
      PhraseLabel(Stretched(scene, "Caption", face, {0, 0}, {1, 0.34f}, {10, 8}, {-10, 0}),
                  "Import/addCell", 26, colors::ACCENT, true);
  caption->raycastTarget = false;
  caption->minSize = 14;
  callBack->addFace = face;
  face->SetActive(false);
}

// `rightInset` is a positive distance from the bar's right edge and is negated for the position. A
// tap goes straight to ChooseFile, the same call the sheet's own choose button makes.
void BuildAddModelButton(Scene& scene, SceneObject* topBar, float rightInset, ImportSheet* sheet) {
  auto* o = Pinned(scene, "AddModelBtn", topBar, {1, 0.5f}, glm::vec2(84), {-rightInset, 0});
  auto* b = MakeButton(o, colors::BACKGROUND, 42);
  Glyph(scene, o, "+", 60, colors::ACCENT);
  OnTap(b, sheet, [](ImportSheet& s) { s.ChooseFile(); });
}

}  // namespace tessera
