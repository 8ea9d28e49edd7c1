/*
 * Builds the game's interface under one canvas: gallery, painting screen, completion card,
 * settings, import sheet, popup, loading overlay and save notice. BuildGameUi creates the
 * UIManager and the canvas, then runs one builder per screen; each makes its objects, adds the
 * game components that drive them and stores the pointers those components need. A GameUi value
 * passes through the builders and carries what later steps use, so their order matters: the
 * completion card needs the painting screen's back button, and the handlers need the manager. List
 * cells are not built here but by template functions handed to the lists. Siblings made later are
 * drawn over earlier ones, which the layered pieces rely on.
 */
#include "app/scene/GameUi.h"

#include <cmath>
#include <string>
#include <vector>

#include "app/scene/ImportUi.h"
#include "app/scene/UiKit.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RecyclingList.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "game/core/InitOnStart.h"
#include "game/economy/BombManager.h"
#include "game/economy/MagnifierManager.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/gallery/ColoredListFilter.h"
#include "game/gallery/ModelCallBack.h"
#include "game/gallery/ModelPackCallBack.h"
#include "game/gallery/PopUpController.h"
#include "game/painting/LastCubesOutline.h"
#include "game/painting/PlayerController.h"
#include "game/ui/CenteredGrid.h"
#include "game/ui/ColorButtonController.h"
#include "game/ui/ColorSelect.h"
#include "game/ui/ColourBlindMode.h"
#include "game/ui/CompletionCard.h"
#include "game/ui/LanguageSwitchFlagControl.h"
#include "game/ui/LoadingUIController.h"
#include "game/ui/PaintProgress.h"
#include "game/ui/PaintingLink.h"
#include "game/ui/SaveNotice.h"
#include "game/ui/ScrollViewController.h"
#include "game/ui/UIManager.h"

namespace tessera {
namespace {

using engine::Color;
using engine::Scene;
using engine::SceneObject;
using engine::ui::Button;
using engine::ui::Image;
using engine::ui::Text;
using namespace uikit;

// Heights of the fixed bands in canvas units; neighbouring screens subtract them from each other,
// so a change here moves everything that touches the band. In the gallery the top bar and the
// reward bar take 120 + 92 = 212 units, and the pack strip ends at 308, where a model list begins.
constexpr float TOP_BAR = 120;
constexpr float PACK_STRIP = 96;
constexpr float REWARD_BAR = 92;
constexpr float SWITCH_BAR = 112;
// Must match the palette's cells: 130 for a number cell plus 10 of padding above and below makes
// 150.
constexpr float PALETTE_HEIGHT = 150;

// Runs `fn` on tap; the handler holds no raw pointer that could outlive its target.
template <typename T, typename F>
void OnTap(Button* button, T* target, F fn) {
  // The Ref is resolved at each tap, and a target that is gone makes the tap do nothing. Both the
  // Ref and `fn` are copied into the listener, so `fn` must not capture locals of a builder by
  // reference: the builder has returned long before the first tap.
  button->onClick.AddListener([ref = engine::Ref<T>(target), fn] {
    if (T* t = ref.Get()) fn(*t);
  });
}

// Adds the click sound as a listener of its own beside the button's action. The manager is looked
// up at the tap, and without one the tap is silent. RoundButton and TextButton call this already,
// so adding it again to their result would play the sound twice; a button made straight from
// MakeButton has no sound until this is called.
void OnTapSound(Button* button) {
  button->onClick.AddListener([] {
    if (UIManager::Instance) UIManager::Instance->ButtonClickSound();
  });
}

// A round icon button of `size` at an anchor.
Button* RoundButton(Scene& scene, const std::string& name, SceneObject* parent, glm::vec2 anchor, float size,
                    glm::vec2 position, const Color& color) {
  auto* o = Pinned(scene, name, parent, anchor, glm::vec2(size), position);
  // A corner radius of half the side turns the square into a circle.
  auto* b = MakeButton(o, color, size * 0.5f);
  OnTapSound(b);
  return b;
}

// A wide rounded button with a phrase label.
Button* TextButton(Scene& scene, const std::string& name, SceneObject* parent, glm::vec2 anchor, glm::vec2 size,
                   glm::vec2 position, const Color& color, const std::string& phrase, const Color& ink) {
  auto* o = Pinned(scene, name, parent, anchor, size, position);
  // Half the height as corner radius gives fully round ends: a button 80 high gets a radius of 40.
  auto* b = MakeButton(o, color, size.y * 0.5f);
  // One line on a pill: a long word shrinks to fit instead of breaking.
  PhraseLabel(Stretched(scene, "Label", o, {0, 0}, {1, 1}, {16, 0}, {-16, 0}), phrase, 32, ink, true)->wrap = false;
  OnTapSound(b);
  return b;
}

// ----------------------------------------------------------------------------------------------
// Gallery

SceneObject* MakeModelCell(Scene& scene, SceneObject* parent) {
  // Template for one gallery cell, run by the recycling list whenever it needs another. It gives
  // the cell no size, since the list lays it out by its cellSize, and no model: it only wires the
  // parts into ModelCallBack. Cells are reused for other models, so whatever is set here is just
  // the starting look.
  auto* cell = scene.CreateObject("ModelCell", parent);
  cell->AddComponent<engine::ui::RectTransform>();
  Fill(cell, colors::SURFACE, 22);
  cell->AddComponent<Button>();
  auto* cb = cell->AddComponent<ModelCallBack>();

  auto* picture = Stretched(scene, "Picture", cell, {0, 0}, {1, 1}, {12, 12}, {-12, -12});
  auto* img = Fill(picture, Color{0.93f, 0.93f, 0.95f, 1}, 16);
  img->preserveAspect = true;
  // Pictures, shades and pills that lie on the cell give up raycasts, so that a tap on them still
  // reaches the cell's button.
  img->raycastTarget = false;
  cb->modelImg = img;

  // Made after the picture so that the half-transparent shade lies over it. The callback receives
  // the shade image alone; the icon is a child of the same object.
  auto* lock = Stretched(scene, "Lock", cell);
  auto* shade = Fill(lock, Color{0.2f, 0.2f, 0.26f, 0.55f}, 22);
  shade->raycastTarget = false;
  cb->lockImg = shade;
  auto* lockIcon = Pinned(scene, "LockIcon", lock, {0.5f, 0.5f}, {80, 80});
  IconLock(scene, lockIcon, colors::SURFACE);

  // A started model's progress sits on a pill over the foot of its picture; a finished one says so.
  auto* badge = Pinned(scene, "Progress", cell, {0.5f, 0}, {172, 34}, {0, 52});
  Fill(badge, colors::SURFACE, 17)->raycastTarget = false;
  // The badge is 172 wide. The track runs from 14 to 172 - 70 = 102 and the percentage from 172 -
  // 64 = 108 to 162, which leaves 6 units between them. The bar is stretched over the track and
  // shows its share through fillAmount, not through its width.
  auto* track = Stretched(scene, "Track", badge, {0, 0.5f}, {1, 0.5f}, {14, -5}, {-70, 5});
  Fill(track, colors::BACKGROUND, 5)->raycastTarget = false;
  auto* bar = Fill(Stretched(scene, "Bar", track), colors::PROGRESS, 5);
  bar->raycastTarget = false;
  bar->fillMethod = engine::ui::FillMethod::Horizontal;
  bar->fillAmount = 0;
  auto* percent = Label(Stretched(scene, "Percent", badge, {1, 0}, {1, 1}, {-64, 0}, {-10, 0}),
                        "0%", 22, colors::INK, true);
  // Without wrapping off, "100%" could break into two lines in a box 54 units wide.
  percent->wrap = false;
  percent->horizontalAlign = engine::ui::HorizontalAlign::Right;
  cb->progressBadge = badge;
  cb->progressBar = bar;
  cb->progressLabel = percent;
  badge->SetActive(false);

  // Same anchor, size and position as the progress badge, so at most one of the two may show at a
  // time. Both start hidden and ModelCallBack holds both.
  auto* done = Pinned(scene, "Completed", cell, {0.5f, 0}, {172, 34}, {0, 52});
  Fill(done, colors::PROGRESS, 17)->raycastTarget = false;
  auto* tick = Pinned(scene, "Tick", done, {0, 0.5f}, {28, 28}, {24, 0});
  Glyph(scene, tick, "\xE2\x9C\x93", 24, colors::SURFACE);  // ✓
  auto* doneText = PhraseLabel(Stretched(scene, "Label", done, {0, 0}, {1, 1}, {42, 0}, {-12, 0}),
                               "MainMenu/CompletedMark", 22, colors::SURFACE, true);
  doneText->wrap = false;
  cb->completedMark = done;
  done->SetActive(false);

  // The pivot is the corner itself, so the offset of -8 is the gap to the cell's top right corner
  // on both axes. It starts hidden, and being made after the shade it lies above it.
  auto* del = Pinned(scene, "Delete", cell, {1, 1}, {64, 64}, {-8, -8}, {1, 1});
  auto* delBtn = MakeButton(del, colors::BADGE, 32);
  IconTrash(scene, del, colors::SURFACE);
  cb->deleteBtn = delBtn;
  del->SetActive(false);
  AddModelFace(scene, cell, cb);
  return cell;
}

// Shared by the model lists and the coloured list; `top` is the height kept free for the strip
// above. The gallery wraps it in lambdas because its templates take only the scene and the parent.
SceneObject* MakeModelList(Scene& scene, SceneObject* parent, const std::string& name, float top) {
  // Leaves room for the switch bar below and, for model lists, the pack strip above.
  auto* list = Stretched(scene, name, parent, {0, 0}, {1, 1}, {0, SWITCH_BAR}, {0, -top});
  Fill(list, Color::Clear());  // catches drags between cells
  auto* recycling = list->AddComponent<engine::ui::RecyclingList>();
  recycling->layout = engine::ui::ListLayout::Grid;
  recycling->cellSize = {214, 250};
  recycling->spacing = {14, 14};
  recycling->padding = {18, 18, 16, 16};
  // The function itself is stored, not a cell: the list calls it when it needs one and then reuses
  // the result.
  recycling->cellTemplate = MakeModelCell;
  list->AddComponent<InitOnStart>();
  list->AddComponent<CenteredGrid>();
  return list;
}

// Template for one tab of the pack strip. The pill is made before the label so that the name is
// drawn on top of it, and it starts hidden until ModelPackCallBack marks the tab as chosen.
SceneObject* MakePackTab(Scene& scene, SceneObject* parent) {
  auto* tab = scene.CreateObject("PackTab", parent);
  tab->AddComponent<engine::ui::RectTransform>();
  Fill(tab, Color::Clear());
  tab->AddComponent<Button>();
  auto* cb = tab->AddComponent<ModelPackCallBack>();
  auto* pill = Stretched(scene, "Highlight", tab, {0, 0}, {1, 1}, {6, 12}, {-6, -12});
  auto* pillImg = Fill(pill, colors::ACCENT, 30);
  pillImg->raycastTarget = false;
  cb->highlightImg = pillImg;
  auto* label = Label(Stretched(scene, "Label", tab, {0, 0}, {1, 1}, {14, 0}, {-14, 0}), "", 30, colors::INK, true);
  // Pack names differ in length while the tab stays 200 wide, so the text shrinks from 30 down to
  // 16 on one line instead of wrapping.
  label->bestFit = true;
  label->maxSize = 30;
  label->minSize = 16;
  label->wrap = false;
  cb->text = label;
  // The pill is in the accent colour, so the name on it changes from ink to the light surface
  // colour to stay readable.
  cb->highlightColor = colors::SURFACE;
  pill->SetActive(false);
  return tab;
}

// The chips above the coloured list: all started models, those in progress, the completed ones.
void BuildColoredFilter(Scene& scene, SceneObject* galleryObject, CharacterSelectManager* gallery) {
  // Covers the same band as the pack strip that BuildGallery makes later, so only one of the two
  // can be in use at a time. The gallery gets both, this one as coloredFilter and the other as
  // packCroll.
  auto* strip =
      Stretched(scene, "ColoredFilter", galleryObject, {0, 1}, {1, 1}, {0, -PACK_STRIP}, {0, 0});
  Fill(strip, colors::SURFACE);
  auto* filter = strip->AddComponent<ColoredListFilter>();
  filter->chipColor = colors::ACCENT;
  filter->chipInk = colors::SURFACE;
  filter->chipIdleInk = colors::INK;
  // One chip's data; `x` is the chip's centre as a fraction of the strip's width.
  struct Chip {
    const char* name;
    const char* phrase;
    float x;
    ColoredListFilter::Show show;
  };
  // Centres at 1/6, 1/2 and 5/6 split the strip into equal thirds. On a strip 720 wide they fall
  // at 120, 360 and 600, leaving 20 units between chips of 220; below a width of 660 the chips
  // would overlap.
  for (const Chip& c :
       {Chip{"AllChip", "MainMenu/FilterAll", 1.0f / 6, ColoredListFilter::Show::All},
        Chip{"InProgressChip", "MainMenu/InProgress", 0.5f, ColoredListFilter::Show::InProgress},
        Chip{"CompletedChip", "MainMenu/Completed", 5.0f / 6,
             ColoredListFilter::Show::Completed}}) {
    auto* o = Pinned(scene, c.name, strip, {c.x, 0.5f}, {220, 72});
    auto* chip = MakeButton(o, Color::Clear(), 36);
    PhraseLabel(Stretched(scene, "Label", o, {0, 0}, {1, 1}, {14, 0}, {-14, 0}), c.phrase, 30,
                colors::INK, true)
        ->wrap = false;
    OnTapSound(chip);
    // `show` is copied into the handler because `c` is gone when the loop ends. The conditional
    // below then picks which field of the filter receives this chip; it works as an assignment
    // target because all three fields have the same type.
    OnTap(chip, filter, [show = c.show](ColoredListFilter& f) { f.SetShow(show); });
    (c.show == ColoredListFilter::Show::All          ? filter->allChip
     : c.show == ColoredListFilter::Show::InProgress ? filter->inProgressChip
                                                     : filter->completedChip) = chip;
  }
  // Hangs from the strip but lies outside it: its top edge is 140 units below the strip's lower
  // edge, over the empty list. As a child of the strip it is hidden together with it.
  auto* empty = Pinned(scene, "EmptyNote", strip, {0.5f, 0}, {560, 80}, {0, -140}, {0.5f, 1});
  PhraseLabel(empty, "MainMenu/NothingHere", 30, colors::MUTED, true);
  empty->SetActive(false);
  filter->emptyNote = empty;
  gallery->coloredFilter = filter;
}

// Needs ui.uiManager to be set, for the settings handler and the coin label. Fills in selectionUi,
// rewardBar and gallery, which later steps read.
void BuildGallery(Scene& scene, SceneObject* canvas, GameUi& ui) {
  auto* screen = Stretched(scene, "SelectionUI", canvas);
  Fill(screen, colors::BACKGROUND);
  ui.selectionUi = screen;

  auto* top = Stretched(scene, "TopBar", screen, {0, 1}, {1, 1}, {0, -TOP_BAR}, {0, 0});
  Fill(top, colors::SURFACE);
  auto* title = Label(Stretched(scene, "Title", top, {0, 0}, {1, 1}, {32, 0}, {-32, 0}), "Tessera", 48,
                      colors::INK, true);
  title->horizontalAlign = engine::ui::HorizontalAlign::Left;

  auto* settings = RoundButton(scene, "SettingsBtn", top, {1, 0.5f}, 84, {-60, 0}, colors::BACKGROUND);
  Glyph(scene, settings->Owner(), "\xE2\x9A\x99", 54, colors::INK);  // ⚙
  OnTap(settings, ui.uiManager, [](UIManager& m) { m.ShowSettingsUI(); });

  // The pivot on the right edge lets the pill end 120 units from the bar's right side and begin at
  // 290. The settings button spans 18 to 102 from that side, so 18 units stay free between them.
  auto* coins = Pinned(scene, "Coins", top, {1, 0.5f}, {170, 64}, {-120, 0}, {1, 0.5f});
  Fill(coins, colors::BACKGROUND, 32)->raycastTarget = false;
  auto* coinIcon = Pinned(scene, "CoinIcon", coins, {0, 0.5f}, {48, 48}, {34, 0});
  IconCoin(scene, coinIcon, 44);
  auto* coinText = Label(Stretched(scene, "CoinText", coins, {0, 0}, {1, 1}, {64, 0}, {-16, 0}), "0", 32,
                         colors::INK, true);
  coinText->horizontalAlign = engine::ui::HorizontalAlign::Right;
  ui.uiManager->coinText = coinText;

  // The daily reward and the coins for an advertisement sit in a bar of their own, clear of the
  // pack tabs and the cells (the reward screen fills it).
  auto* rewardBar = Stretched(scene, "RewardBar", screen, {0, 1}, {1, 1}, {0, -TOP_BAR - REWARD_BAR}, {0, -TOP_BAR});
  // The bar only holds the place and the background. It ignores raycasts itself, so just the
  // buttons put into it take taps.
  Fill(rewardBar, colors::BACKGROUND)->raycastTarget = false;
  ui.rewardBar = rewardBar;

  auto* galleryObject =
      Stretched(scene, "Gallery", screen, {0, 0}, {1, 1}, {0, 0}, {0, -TOP_BAR - REWARD_BAR});
  auto* gallery = galleryObject->AddComponent<CharacterSelectManager>();
  ui.gallery = gallery;
  // Templates, not lists: the gallery creates the lists itself by calling these. They capture
  // nothing, so they can be called at any time after this function has returned.
  gallery->modelListTemplate = [](Scene& s, SceneObject* parent) { return MakeModelList(s, parent, "ModelList", PACK_STRIP); };
  gallery->coloredListTemplate = [](Scene& s, SceneObject* parent) {
    return MakeModelList(s, parent, "ColoredList", PACK_STRIP);
  };
  BuildColoredFilter(scene, galleryObject, gallery);

  // Switch between the model lists and the coloured models.
  auto* bar = Stretched(scene, "SelectBar", galleryObject, {0, 0}, {1, 0}, {0, 0}, {0, SWITCH_BAR});
  Fill(bar, colors::SURFACE);
  auto* row = Pinned(scene, "Switch", bar, {0.5f, 0.5f}, {560, 76});
  Fill(row, colors::BACKGROUND, 38)->raycastTarget = false;
  // The two halves meet in the middle of the 560 row. This button's centre is at 140 + 4 = 144, so
  // it spans 8 to 280; the other's is at 420 - 4 = 416, so it spans 280 to 552. Its starting
  // colours are those paintSwitch(false) gives, so the two must be changed together.
  auto* allBtn = TextButton(scene, "AllBtn", row, {0.25f, 0.5f}, {272, 64}, {4, 0}, colors::ACCENT, "MainMenu/ALL",
                            colors::SURFACE);
  auto* coloredBtn = TextButton(scene, "ColoredBtn", row, {0.75f, 0.5f}, {272, 64}, {-4, 0}, Color::Clear(),
                                "MainMenu/COLORED", colors::MUTED);
  // The switch shows which side is on.
  auto paintSwitch = [allRef = engine::Ref<Button>(allBtn), colRef = engine::Ref<Button>(coloredBtn)](bool colored) {
    // Recolours a button's own image and the first text under it. A button that is gone is
    // skipped, so the switch can be painted even while the screen is being torn down.
    auto style = [](Button* b, bool on) {
      if (!b) return;
      if (auto* img = b->Owner()->GetComponent<Image>()) img->SetColor(on ? colors::ACCENT : Color::Clear());
      if (auto* t = b->Owner()->GetComponentInChildren<Text>()) t->SetColor(on ? colors::SURFACE : colors::MUTED);
    };
    style(allRef.Get(), !colored);
    style(colRef.Get(), colored);
  };
  // The gallery changes its list first and the switch is recoloured after. The lambda holds its
  // own copy of paintSwitch, whose Refs do not keep the buttons alive.
  OnTap(allBtn, gallery, [paintSwitch](CharacterSelectManager& g) {
    g.ShowColoredObject(false);
    paintSwitch(false);
  });
  OnTap(coloredBtn, gallery, [paintSwitch](CharacterSelectManager& g) {
    g.ShowColoredObject(true);
    paintSwitch(true);
  });
  gallery->selectBar = bar;

  auto* strip = Stretched(scene, "PackScroll", galleryObject, {0, 1}, {1, 1}, {0, -PACK_STRIP}, {0, 0});
  Fill(strip, colors::SURFACE);
  auto* tabs = strip->AddComponent<engine::ui::RecyclingList>();
  tabs->layout = engine::ui::ListLayout::Horizontal;
  // Tabs are as high as the strip, with no vertical padding, so the whole band can be tapped.
  tabs->cellSize = {200, PACK_STRIP};
  tabs->padding = {12, 12, 0, 0};
  tabs->cellTemplate = MakePackTab;
  // Tells InitOnStart that this list shows packs; the lists from MakeModelList leave the flag at
  // its default.
  strip->AddComponent<InitOnStart>()->isCharacterPacks = true;
  gallery->packCroll = strip;
}

// ----------------------------------------------------------------------------------------------
// Painting screen

SceneObject* MakeColorNumber(Scene& scene, SceneObject* parent) {
  // Template for one colour of the palette, built as concentric discs in which each covers the
  // middle of the one before. The order of creation is therefore the order of layers, and moving a
  // line changes which rings can be seen. The diameters are 108, 101, 97, 88 and 84: the highlight
  // shows as a ring (108 - 101) / 2 = 3.5 wide, the progress as one of 4.5, and the faint edge as
  // one of 2.
  auto* o = scene.CreateObject("ColorNumber", parent);
  o->AddComponent<engine::ui::RectTransform>();
  auto* cb = o->AddComponent<ColorButtonController>();
  // The highlight is a ring drawn behind the swatch.
  auto* ring = Pinned(scene, "Highlight", o, {0.5f, 0.5f}, {108, 108});
  auto* ringImg = Fill(ring, colors::ACCENT, 54);
  ringImg->raycastTarget = false;
  Circle(scene, "Gap", ring, {0.5f, 0.5f}, 101, colors::SURFACE);
  // The colour's progress: a ring that fills clockwise from the top as its cubes are painted.
  Circle(scene, "ProgressTrack", o, {0.5f, 0.5f}, 97, colors::BACKGROUND);
  auto* progress = Circle(scene, "Progress", o, {0.5f, 0.5f}, 97, colors::PROGRESS);
  progress->fillMethod = engine::ui::FillMethod::Radial;
  progress->fillAmount = 0;
  Circle(scene, "ProgressGap", o, {0.5f, 0.5f}, 88, colors::SURFACE);
  // A faint edge, so that a white or very light colour still shows on the light strip.
  Circle(scene, "Edge", o, {0.5f, 0.5f}, 88, Color{0.1f, 0.12f, 0.16f, 0.22f})->raycastTarget = false;
  auto* swatch = Pinned(scene, "Swatch", o, {0.5f, 0.5f}, {84, 84});
  auto* swatchImg = Fill(swatch, Color::White(), 42);
  // The button is on the swatch rather than on the cell's root, so the swatch image is what it
  // belongs to. The root carries the controller and the rings.
  auto* button = swatch->AddComponent<Button>();
  OnTapSound(button);
  // Dark digits on light colours and light digits on dark ones need a neutral plate.
  auto* plate = Pinned(scene, "Plate", swatch, {0.5f, 0.5f}, {56, 38});
  Fill(plate, Color{1, 1, 1, 0.85f}, 19)->raycastTarget = false;
  auto* number = Label(Stretched(scene, "Number", plate), "1", 26, colors::INK, true);
  number->wrap = false;
  // A finished colour gets a tick over the corner of its swatch.
  auto* done = Circle(scene, "Done", o, {0.5f, 0.5f}, 38, colors::SURFACE, {30, 30});
  Circle(scene, "Dot", done->Owner(), {0.5f, 0.5f}, 32, colors::PROGRESS);
  Glyph(scene, done->Owner(), "\xE2\x9C\x93", 24, colors::SURFACE);  // ✓
  done->Owner()->SetActive(false);
  // Colour-blind mode: the colour's shape on a small plate at the swatch's lower left.
  auto* shape = Circle(scene, "Symbol", o, {0.5f, 0.5f}, 36, colors::SURFACE, {-30, -30});
  Circle(scene, "Rim", shape->Owner(), {0.5f, 0.5f}, 32, colors::BACKGROUND);
  // The text starts empty on a hidden plate, and the controller gets only the text; the character
  // to show is set there.
  cb->symbolText = Glyph(scene, shape->Owner(), "", 22, colors::INK);
  shape->Owner()->SetActive(false);
  cb->button = button;
  cb->btnImg = swatchImg;
  cb->indexText = number;
  cb->highlightImg = ringImg;
  cb->progressRing = progress;
  cb->doneMark = done->Owner();
  return o;
}

// Template for one colour in the picker. The tap goes to the ColorSelect on the same object, which
// holds the colour, so the handler needs no index. A radius of 30 in a 64 unit cell makes the
// swatch almost round.
SceneObject* MakeSwatch(Scene& scene, SceneObject* parent) {
  auto* o = scene.CreateObject("Swatch", parent);
  o->AddComponent<engine::ui::RectTransform>();
  Fill(o, Color::White(), 30);
  auto* select = o->AddComponent<ColorSelect>();
  auto* button = o->AddComponent<Button>();
  OnTap(button, select, [](ColorSelect& c) { c.ChangeColor(); });
  OnTapSound(button);
  return o;
}

// Same build as MakeSwatch, but its tap calls ChangeColorDefault instead of ChangeColor. Being a
// separate template it can stand beside the colours without taking part in their list.
SceneObject* MakeDefaultSwatch(Scene& scene, SceneObject* parent) {
  auto* o = scene.CreateObject("AuthoredColor", parent);
  o->AddComponent<engine::ui::RectTransform>();
  Fill(o, colors::BACKGROUND, 30);
  auto* select = o->AddComponent<ColorSelect>();
  auto* button = o->AddComponent<Button>();
  OnTap(button, select, [](ColorSelect& c) { c.ChangeColorDefault(); });
  OnTapSound(button);
  Glyph(scene, o, "\xE2\x86\xBA", 40, colors::INK);  // ↺
  return o;
}

// A clipped scroll viewport under `parent` with its content; returns the content.
SceneObject* MakeScroller(Scene& scene, SceneObject* parent, bool vertical, glm::vec2 insetMin, glm::vec2 insetMax,
                          engine::ui::LayoutAxis axis, glm::vec2 cell, glm::vec2 spacing,
                          engine::ui::LayoutPadding padding) {
  auto* viewport = Stretched(scene, "Viewport", parent, {0, 0}, {1, 1}, insetMin, insetMax);
  // The clear fill draws nothing but gives the viewport a surface for drags that start between the
  // cells.
  Fill(viewport, Color::Clear());
  viewport->AddComponent<engine::ui::RectMask>();
  viewport->AddComponent<engine::ui::ScrollView>()->vertical = vertical;
  // The content is stretched across the scroll direction and has zero size along it; the layout
  // group's fitContent later gives it the length of its cells. Vertical content hangs from the top
  // edge, horizontal content starts at the left edge.
  SceneObject* content = vertical ? Stretched(scene, "Content", viewport, {0, 1}, {1, 1}, {0, 0}, {0, 0})
                                  : Stretched(scene, "Content", viewport, {0, 0}, {0, 1}, {0, 0}, {0, 0});
  auto* rt = content->GetComponent<engine::ui::RectTransform>();
  // The pivot sits on the edge where scrolling begins, so that when the content grows it extends
  // downwards or to the right, and the first cells stay in place.
  rt->pivot = vertical ? glm::vec2(0.5f, 1.0f) : glm::vec2(0.0f, 0.5f);
  auto* layout = content->AddComponent<engine::ui::LayoutGroup>();
  layout->axis = axis;
  layout->cellSize = cell;
  layout->spacing = spacing;
  layout->padding = padding;
  layout->fitContent = true;
  return content;
}

// A booster button and its stock. The stock lives on a root object of its own because it is kept
// across scene reloads; it shows the count badge and enables the ring while a booster is armed.
template <typename Stock>
Button* Booster(Scene& scene, SceneObject* parent, const std::string& name, float y, bool bomb,
                engine::SceneObject** out) {
  // `bomb` chooses only the icon, while the Stock type decides what is counted; the caller has to
  // keep the two in agreement. The button is 104 wide with its centre 72 from the right edge,
  // which leaves a margin of 20.
  auto* o = Pinned(scene, name, parent, {1, 0}, glm::vec2(104), {-72, y});
  auto* ring = Stretched(scene, "Highlight", o, {0, 0}, {1, 1}, {-8, -8}, {8, 8});
  auto* ringImg = Fill(ring, colors::ACCENT, 60);
  ringImg->raycastTarget = false;
  // Only the image component is switched off and the object stays active, because the stock shows
  // the ring by enabling the component it holds in highlightImg.
  ringImg->SetEnabled(false);
  auto* face = Stretched(scene, "Face", o);
  auto* b = MakeButton(face, colors::SURFACE, 52);
  OnTapSound(b);
  auto* icon = Stretched(scene, "Icon", face);
  if (bomb)
    IconBomb(scene, icon);
  else
    IconMagnifier(scene, icon, colors::INK, colors::SURFACE);
  auto* count = Badge(scene, o, "Badge");
  // Created without a parent, so it is no part of the canvas and is not destroyed with it. The
  // name is derived from the button's, for example "BombBtnStock".
  auto* stock = scene.CreateObject(name + "Stock")->AddComponent<Stock>();
  // The badge's text is on a child, so the parent of its object is the badge as a whole; hiding
  // that removes the plate and the number together.
  stock->countContainer = count->Owner()->Parent();
  stock->countText = count;
  stock->highlightImg = ringImg;
  *out = o;
  return b;
}

// Fills in most of what WirePainting later hands to the PlayerController, and the back button that
// BuildComplete needs, so it has to run before both.
void BuildGameplay(Scene& scene, SceneObject* canvas, GameUi& ui) {
  // The banner strip is shown while painting (at the bottom by default): the controls sit above it.
  auto* screen = Stretched(scene, "GameplayUI", canvas, {0, 0}, {1, 1}, {0, BANNER_HEIGHT}, {0, 0});
  ui.gameplayUi = screen;

  auto* back = RoundButton(scene, "BackBtn", screen, {0, 1}, 96, {72, -72}, colors::SURFACE);
  Glyph(scene, back->Owner(), "\xE2\x86\x90", 52, colors::INK);  // ←
  // The controller is looked up at the tap instead of being captured, here and in the other
  // painting handlers, so none of them holds a pointer to a controller that may have been
  // replaced.
  back->onClick.AddListener([] { painting_link::HandleBackBtn(PlayerController::Current()); });
  ui.backButton = back->Owner();

  // How many cubes of the selected colour are left.
  auto* remain = Pinned(scene, "RemainCubes", screen, {0.5f, 1}, {200, 72}, {0, -72});
  Fill(remain, colors::SURFACE, 36)->raycastTarget = false;
  auto* cube = Pinned(scene, "Cube", remain, {0, 0.5f}, {44, 44}, {40, 0});
  Fill(cube, colors::ACCENT, 10)->raycastTarget = false;
  auto* count = Stretched(scene, "Count", remain, {0, 0}, {1, 1}, {70, 0}, {-16, 0});
  Label(count, "0", 34, colors::INK, true)->wrap = false;
  // The three are passed on as objects. WirePainting looks up the Image on the cube and the Text
  // under the count, and it asks for inactive texts too, because this container is hidden from the
  // start.
  ui.remainCubeContainer = remain;
  ui.imgCube = cube;
  ui.numberCube = count;
  remain->SetActive(false);

  // The model's overall progress, a thin bar under the top row with its percentage.
  auto* track = Stretched(scene, "Progress", screen, {0, 1}, {1, 1}, {150, -146}, {-150, -138});
  Fill(track, Color{1, 1, 1, 0.3f}, 4)->raycastTarget = false;
  auto* filled = Fill(Stretched(scene, "Bar", track), colors::PROGRESS, 4);
  filled->raycastTarget = false;
  filled->fillMethod = engine::ui::FillMethod::Horizontal;
  filled->fillAmount = 0;
  // Placed outside the bar, starting 8 units past its right end. The bar stops 150 short of the
  // screen's edge, so the 80 wide label ends 62 from it.
  auto* percent = Label(Stretched(scene, "Percent", track, {1, 0.5f}, {1, 0.5f}, {8, -16}, {88, 16}), "0%", 24,
                        colors::SURFACE, true);
  percent->wrap = false;
  percent->horizontalAlign = engine::ui::HorizontalAlign::Left;
  auto* progress = track->AddComponent<PaintProgress>();
  progress->bar = filled;
  progress->label = percent;

  // Base line for the column at the right, 190 units up, clear of the palette. With centres at 254
  // for the bomb, 390 for the magnifier and 526 for the show-remaining button, they span 202 to
  // 306, 338 to 442 and 482 to 570. A new button or another size has to fit into these gaps.
  const float above = PALETTE_HEIGHT + 40;
  auto* magnifier = Booster<MagnifierManager>(scene, screen, "MagnifierBtn", above + 200, false, &ui.magnifierButton);
  magnifier->onClick.AddListener([] {
    if (auto* p = PlayerController::Current()) p->FindCubeRemain();
  });
  auto* bomb = Booster<BombManager>(scene, screen, "BombBtn", above + 64, true, &ui.bombButton);
  bomb->onClick.AddListener([] {
    if (auto* p = PlayerController::Current()) p->ActiveBlock();
  });
  // Free, and shown only while the last cubes of the selected colour are outlined.
  auto* seek = Pinned(scene, "ShowRemainingBtn", screen, {1, 0}, glm::vec2(88), {-80, above + 336});
  auto* seekButton = MakeButton(seek, colors::SURFACE, 44);
  OnTapSound(seekButton);
  Glyph(scene, seek, "\xE2\x97\x8E", 50, colors::ACCENT);  // ◎
  seekButton->onClick.AddListener([] {
    if (auto* p = PlayerController::Current()) p->ShowRemaining();
  });
  seek->SetActive(false);
  // LastCubesOutline lives on its own active object, not on the button it shows and hides.
  auto* lastCubesObject = scene.CreateObject("LastCubes", screen);
  lastCubesObject->AddComponent<engine::ui::RectTransform>();
  auto* lastCubes = lastCubesObject->AddComponent<LastCubesOutline>();
  lastCubes->showRemainingBtn = seek;

  // The numbered palette along the bottom, with the picker's opener at its left.
  auto* palette = Stretched(scene, "ColorNumberScroll", screen, {0, 0}, {1, 0}, {0, 0}, {0, PALETTE_HEIGHT});
  Fill(palette, colors::SURFACE, 0);
  ui.colorNumberScrollView = palette;
  // The left inset of 132 keeps the numbers clear of the opener, which spans 18 to 114, and of the
  // divider at 129 to 131. The viewport clips there, so numbers scrolled to the left vanish at the
  // divider.
  auto* numbers = MakeScroller(scene, palette, false, {132, 0}, {0, 0}, engine::ui::LayoutAxis::Horizontal,
                               {110, 130}, {6, 0}, {8, 16, 10, 10});
  // The same component drives both lists: here it gets the number template, and in the picker
  // below it gets the two swatch templates and isColorScroll.
  auto* numberList = numbers->AddComponent<ScrollViewController>();
  numberList->colorNumberTemplate = MakeColorNumber;
  ui.colorNumbers = numberList;
  auto* opener = RoundButton(scene, "PickerBtn", palette, {0, 0.5f}, 96, {66, 0}, colors::BACKGROUND);
  IconPalette(scene, Stretched(scene, "Icon", opener->Owner()));
  opener->onClick.AddListener([] {
    painting_link::ShowColorScroll(PlayerController::Current(), true);
  });
  auto* divider = Pinned(scene, "Divider", palette, {0, 0.5f}, {2, 96}, {130, 0});
  Fill(divider, colors::BACKGROUND)->raycastTarget = false;

  // The colour picker panel above the palette; its list starts it hidden. The screen manager knows
  // it by this name: it leaves the picker as the player left it when the controls come back.
  auto* picker = Stretched(scene, UIManager::COLOR_SCROLL_NAME, screen, {0, 0}, {1, 0}, {16, PALETTE_HEIGHT + 16},
                           {-16, PALETTE_HEIGHT + 16 + 420});
  Fill(picker, colors::SURFACE, 28);
  ui.colorScrollView = picker;
  // The title ends 88 units from the right; the close button's left edge is at 40 + 32 = 72, so a
  // long title stops 16 short of it.
  auto* title = PhraseLabel(Stretched(scene, "Title", picker, {0, 1}, {1, 1}, {28, -80}, {-88, 0}),
                            "Gameplay/pickerTitle", 32, colors::INK, true);
  title->horizontalAlign = engine::ui::HorizontalAlign::Left;
  title->wrap = false;
  auto* close = RoundButton(scene, "CloseBtn", picker, {1, 1}, 64, {-40, -40}, colors::BACKGROUND);
  Glyph(scene, close->Owner(), "\xE2\x9C\x95", 30, colors::INK);  // ✕
  close->onClick.AddListener([] { painting_link::ShowColorScroll(PlayerController::Current(), false); });
  // The top inset of 80 is the height of the title row, so swatches scrolled upwards are clipped
  // below the title.
  auto* swatches = MakeScroller(scene, picker, true, {12, 12}, {-12, -80}, engine::ui::LayoutAxis::Grid, {64, 64},
                                {10, 10}, {10, 10, 4, 10});
  auto* pickerList = swatches->AddComponent<ScrollViewController>();
  pickerList->imageColor = MakeSwatch;
  pickerList->defaultButton = MakeDefaultSwatch;
  pickerList->isColorScroll = true;
  ui.colorPicker = pickerList;
}

// ----------------------------------------------------------------------------------------------
// Completion, settings, popup, loading

void BuildComplete(Scene& scene, SceneObject* canvas, GameUi& ui) {
  // No fill over the screen: the finished model stays there to be turned and looked at.
  auto* screen = Stretched(scene, "CompleteUI", canvas);
  ui.completeUI = screen;
  // The actions live on the screen's root, and the card is handed to them as a separate panel, so
  // they can hide the card while the screen stays active.
  auto* actions = screen->AddComponent<CompletionCard>();
  // Above the banner strip, and no taller than it must be: the model stays in view above it.
  auto* card = Pinned(scene, "Card", screen, {0.5f, 0}, {620, 330}, {0, BANNER_HEIGHT + 20}, {0.5f, 0});
  Fill(card, colors::SURFACE, 32);
  actions->panel = card;
  // BuildGameplay sets backButton, so this list stays empty if the completion screen is built
  // first.
  if (ui.backButton) actions->topControls.emplace_back(ui.backButton);
  PhraseLabel(Pinned(scene, "Title", card, {0.5f, 1}, {560, 72}, {0, -18}, {0.5f, 1}), "Complete/title", 50,
              colors::ACCENT, true);
  // Centres at -142 and 142 with a width of 270 leave 14 units between the two buttons. They span
  // 134 to 214 above the card's lower edge and the gallery button 20 to 108, with the title
  // starting at 240.
  auto* watch = TextButton(scene, "WatchAgain", card, {0.5f, 0}, {270, 80}, {-142, 174}, colors::BACKGROUND,
                           "Complete/watchAgain", colors::INK);
  OnTap(watch, actions, [](CompletionCard& c) { c.WatchAgain(); });
  auto* again = TextButton(scene, "PaintAgain", card, {0.5f, 0}, {270, 80}, {142, 174}, colors::BACKGROUND,
                           "Complete/paintAgain", colors::INK);
  OnTap(again, actions, [](CompletionCard& c) { c.PaintAgain(); });
  auto* btn = TextButton(scene, "BackToGallery", card, {0.5f, 0}, {440, 88}, {0, 64}, colors::ACCENT,
                         "Complete/backToGallery", colors::SURFACE);
  OnTap(btn, actions, [](CompletionCard& c) { c.BackToGallery(); });
  screen->SetActive(false);
}

// One language's flag. Stripes have equal shares and run from the top, or from the left when
// `vertical` is set; a broader band is made by repeating its colour. An empty list selects
// UnionFlag.
struct FlagLook {
  const char* code;
  bool vertical;  // stripes side by side
  std::vector<Color> stripes;
};

// The Union Flag for English, on a face of `size` canvas units: blue field, white and red
// saltires, white-edged red cross. The face clips the diagonals.
void UnionFlag(Scene& scene, SceneObject* parent, glm::vec2 size) {
  const Color blue{0.004f, 0.13f, 0.41f, 1}, red{0.78f, 0.06f, 0.18f, 1};
  parent->AddComponent<engine::ui::RectMask>();
  Fill(Stretched(scene, "Field", parent), blue)->raycastTarget = false;
  const float unit = size.y / 30;  // the flag is drawn on a 60 x 30 grid
  // The face diagonal plus 4, so that the bands reach past the corners, where the mask cuts them
  // off. For the 104 x 58 face used here the diagonal is about 119, the length about 123 and the
  // angle about 29 degrees.
  const float length = glm::length(size) + 4;
  const float angle = glm::degrees(std::atan2(size.y, size.x));
  // The second pass paints its white band over the red one of the first pass where they cross.
  // That spot does not show, because the upright cross drawn afterwards covers the centre, so the
  // cross must stay after this loop.
  for (const float a : {angle, -angle}) {
    auto* white = Pinned(scene, "WhiteDiagonal", parent, {0.5f, 0.5f}, {length, 6 * unit});
    Fill(white, Color::White())->raycastTarget = false;
    Rotate(white, a);
    // The red saltire, narrower, on the white one.
    auto* redBand = Pinned(scene, "RedDiagonal", parent, {0.5f, 0.5f}, {length, 2 * unit}, {0, 0});
    Fill(redBand, red)->raycastTarget = false;
    Rotate(redBand, a);
  }
  // White goes first in bars of 10 units and red on top in bars of 6, which leaves a white edge of
  // 2 on each side. Both white bars come before both red ones; otherwise the white upright would
  // cut through the red crossbar.
  Fill(Pinned(scene, "WhiteH", parent, {0.5f, 0.5f}, {size.x, 10 * unit}), Color::White())->raycastTarget = false;
  Fill(Pinned(scene, "WhiteV", parent, {0.5f, 0.5f}, {10 * unit, size.y}), Color::White())->raycastTarget = false;
  Fill(Pinned(scene, "RedH", parent, {0.5f, 0.5f}, {size.x, 6 * unit}), red)->raycastTarget = false;
  Fill(Pinned(scene, "RedV", parent, {0.5f, 0.5f}, {6 * unit, size.y}), red)->raycastTarget = false;
}

void Flag(Scene& scene, SceneObject* parent, const FlagLook& look, glm::vec2 size) {
  if (look.stripes.empty()) {
    UnionFlag(scene, parent, size);
    return;
  }
  const size_t n = look.stripes.size();
  // Stripe i covers the part from i/n to (i+1)/n. Anchors count from the bottom, so horizontal
  // stripes are turned over: with three of them, stripe 0 gets 2/3 to 1 and is on top. Four
  // stripes of red, gold, gold, red give gold half of the height.
  for (size_t i = 0; i < n; ++i) {
    const float a = static_cast<float>(i) / static_cast<float>(n);
    const float b = static_cast<float>(i + 1) / static_cast<float>(n);
    auto* stripe = look.vertical ? Stretched(scene, "Stripe", parent, {a, 0}, {b, 1})
                                 : Stretched(scene, "Stripe", parent, {0, 1 - b}, {1, 1 - a});
    Fill(stripe, look.stripes[i])->raycastTarget = false;
  }
}

void BuildSettings(Scene& scene, SceneObject* canvas, GameUi& ui) {
  auto* screen = Stretched(scene, "SettingsUI", canvas);
  // The shade covers the whole canvas and keeps its raycasts, so taps beside the card do not reach
  // the screen behind it.
  Fill(screen, colors::SHADE);
  auto* card = Pinned(scene, "Card", screen, {0.5f, 0.5f}, {620, 1010});
  Fill(card, colors::SURFACE, 32);
  PhraseLabel(Pinned(scene, "Title", card, {0.5f, 1}, {420, 90}, {0, -24}, {0.5f, 1}), "Settings/title", 48,
              colors::INK, true);
  auto* close = RoundButton(scene, "CloseBtn", card, {1, 1}, 72, {-52, -52}, colors::BACKGROUND);
  Glyph(scene, close->Owner(), "\xE2\x9C\x95", 34, colors::INK);
  OnTap(close, ui.uiManager, [](UIManager& m) { m.HideSettingsUI(); });

  // Makes a labelled row with an On and an Off button in the same place and writes them to the two
  // Refs given, which are fields of the UIManager; the manager then decides which one shows. Both
  // buttons call the same toggle. `music` selects the icon as well as the handler.
  auto toggleRow = [&](const char* name, const char* phrase, float y, bool music, engine::Ref<SceneObject>& on,
                       engine::Ref<SceneObject>& off) {
    auto* row = Pinned(scene, name, card, {0.5f, 1}, {540, 110}, {0, y}, {0.5f, 1});
    Fill(row, colors::BACKGROUND, 24)->raycastTarget = false;
    auto* label = PhraseLabel(Stretched(scene, "Label", row, {0, 0}, {0.6f, 1}, {28, 0}, {0, 0}), phrase, 36,
                              colors::INK, true);
    label->horizontalAlign = engine::ui::HorizontalAlign::Left;
    for (int state = 0; state < 2; ++state) {
      const bool isOn = state == 0;
      auto* b = RoundButton(scene, isOn ? "On" : "Off", row, {1, 0.5f}, 84, {-62, 0},
                            isOn ? colors::ACCENT : colors::MUTED);
      auto* icon = Stretched(scene, "Icon", b->Owner());
      if (music) {
        Glyph(scene, icon, "\xE2\x99\xAB", 48, colors::SURFACE);  // ♫
        if (!isOn) {
          auto* bar = Pinned(scene, "Cross", icon, {0.5f, 0.5f}, {8, 60});
          Fill(bar, colors::SURFACE, 4)->raycastTarget = false;
          Rotate(bar, 45);
        }
      } else {
        IconSpeaker(scene, icon, colors::SURFACE, !isOn);
      }
      if (music)
        OnTap(b, ui.uiManager, [](UIManager& m) { m.ToggleMusic(); });
      else
        OnTap(b, ui.uiManager, [](UIManager& m) { m.ToggleSound(); });
      (isOn ? on : off) = b->Owner();
    }
  };
  // Rows are 110 high and start 126 apart, at 140, 266 and 392 below the card's top, which leaves
  // gaps of 16. An added row moves all that follows, since every position on this card is fixed.
  toggleRow("Sound", "Settings/sound", -140, false, ui.uiManager->soundOnBtn, ui.uiManager->soundOffBtn);
  toggleRow("Music", "Settings/music", -266, true, ui.uiManager->musicOnBtn, ui.uiManager->musicOffBtn);
  {
    auto* row = Pinned(scene, "ColourBlind", card, {0.5f, 1}, {540, 110}, {0, -392}, {0.5f, 1});
    Fill(row, colors::BACKGROUND, 24)->raycastTarget = false;
    auto* label = PhraseLabel(Stretched(scene, "Label", row, {0, 0}, {0.72f, 1}, {28, 0}, {0, 0}),
                              "Settings/colourBlind", 32, colors::INK, true);
    label->horizontalAlign = engine::ui::HorizontalAlign::Left;
    // The component sits on the row, which stays active, and not on one of the buttons it swaps.
    // As in the rows above, both states lie in the same place and both taps toggle.
    auto* mode = row->AddComponent<ColourBlindMode>();
    for (int state = 0; state < 2; ++state) {
      const bool isOn = state == 0;
      auto* b = RoundButton(scene, isOn ? "On" : "Off", row, {1, 0.5f}, 84, {-62, 0},
                            isOn ? colors::ACCENT : colors::MUTED);
      // Shapes on, or a plain dot.
      Glyph(scene, b->Owner(), isOn ? "\xE2\x96\xB2\xE2\x97\x8F" : "\xE2\x97\x8F", 30, colors::SURFACE);
      OnTap(b, mode, [](ColourBlindMode& m) { m.Toggle(); });
      (isOn ? mode->onBtn : mode->offBtn) = b->Owner();
    }
  }

  PhraseLabel(Pinned(scene, "LanguageTitle", card, {0.5f, 1}, {540, 60}, {0, -528}, {0.5f, 1}), "Settings/language",
              34, colors::INK, true);
  auto* current = Pinned(scene, "LanguageName", card, {0.5f, 1}, {540, 44}, {0, -584}, {0.5f, 1});
  PhraseLabel(current, "Settings/languageName", 28, colors::MUTED);

  const Color red{0.84f, 0.15f, 0.2f, 1}, white{1, 1, 1, 1}, blue{0.1f, 0.25f, 0.6f, 1}, green{0.0f, 0.55f, 0.3f, 1},
      gold{1.0f, 0.8f, 0.0f, 1}, black{0.1f, 0.1f, 0.1f, 1};
  // The codes are what SwitchFlagControl receives, so they must stay as the language control knows
  // them; the caption is derived from them below.
  const std::vector<FlagLook> flags = {
      {"en", false, {}},  // the Union Flag
      {"gm", false, {black, red, gold}},
      {"es", false, {red, gold, gold, red}},
      {"it", true, {green, white, red}},
      {"ru", false, {white, blue, red}},
      {"fr", true, {blue, white, red}},
      {"pt", true, {green, red, red}},
  };
  auto* grid = Pinned(scene, "Flags", card, {0.5f, 1}, {540, 230}, {0, -646}, {0.5f, 1});
  auto* layout = grid->AddComponent<engine::ui::LayoutGroup>();
  layout->axis = engine::ui::LayoutAxis::Grid;
  // Four columns need 4 * 120 + 3 * 20 = 540, exactly the grid's width. The seven flags fill two
  // rows, 2 * 96 + 20 = 212 of the 230 units of height; a third row would run into the service
  // buttons.
  const glm::vec2 flagCell{120, 96};
  layout->cellSize = flagCell;
  layout->spacing = {20, 20};
  layout->columns = 4;
  layout->fitContent = false;
  auto* languages = grid->AddComponent<LanguageSwitchFlagControl>();
  ui.languages = languages;
  for (const FlagLook& f : flags) {
    auto* cell = scene.CreateObject(std::string("Flag ") + f.code, grid);
    cell->AddComponent<engine::ui::RectTransform>();
    auto* b = MakeButton(cell, colors::BACKGROUND, 12);
    OnTapSound(b);
    auto* face = Stretched(scene, "Face", cell, {0, 0}, {1, 1}, {8, 30}, {-8, -8});
    // The size repeats the insets of the face above: 8 + 8 across and 30 + 8 upwards, so 120 x 96
    // becomes 104 x 58. Change the two together, or the Union Flag's bands no longer fit their
    // face.
    Flag(scene, face, f, flagCell - glm::vec2(16, 38));
    std::string code = f.code;
    auto* caption = Stretched(scene, "Code", cell, {0, 0}, {1, 0}, {0, 2}, {0, 30});
    // The caption shows "DE" for the code "gm", while the handler below still passes "gm". The
    // other codes are only put in capitals, so "fr" reads "FR".
    std::string shown = code == "gm" ? "DE" : code;
    for (auto& ch : shown) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    Label(caption, shown, 20, colors::INK, true)->wrap = false;
    OnTap(b, languages, [code](LanguageSwitchFlagControl& l) { l.SwitchFlagControl(code); });
  }
  // Leaderboard, achievements, rating and the social pages: each shows only where it can work
  // (game services on the device, an address set below).
  auto* services = Pinned(scene, "Services", card, {0.5f, 1}, {540, 72}, {0, -932}, {0.5f, 0.5f});
  auto* row = services->AddComponent<engine::ui::LayoutGroup>();
  row->axis = engine::ui::LayoutAxis::Horizontal;
  row->cellSize = {72, 72};
  row->spacing = {24, 0};  // fitted to the buttons that show, so the row stays centred
  // The table below takes the addresses of this manager's fields, so it is bound as a reference; a
  // copy would receive the buttons and be lost.
  UIManager& m = *ui.uiManager;
  // One row of the table: the field in which the manager keeps the button, and the member function
  // that a tap calls on it.
  struct ServiceButton {
    const char* name;
    const char* glyph;
    engine::Ref<SceneObject>* field;
    void (UIManager::*entry)();
  };
  const ServiceButton buttons[] = {
      {"LeaderboardBtn", "\xE2\x99\x9B", &m.leaderboardBtn, &UIManager::ShowLeaderboardUI},  // ♛
      {"AchievementsBtn", "\xE2\x98\x85", &m.achievementsBtn, &UIManager::ShowAchievementsUI},  // ★
      {"RateAppBtn", "\xE2\x99\xA5", &m.rateAppBtn, &UIManager::RateApp},  // ♥
      {"TwitterBtn", "t", &m.twitterBtn, &UIManager::OpenTwitterPage},
      {"FacebookBtn", "f", &m.facebookBtn, &UIManager::OpenFacebookPage},
  };
  for (const ServiceButton& sb : buttons) {
    auto* o = scene.CreateObject(sb.name, services);
    o->AddComponent<engine::ui::RectTransform>();
    auto* b = MakeButton(o, colors::ACCENT, 36);
    OnTapSound(b);
    Glyph(scene, o, sb.glyph, 38, colors::SURFACE);
    // Only the member pointer is copied, because the table is a local that is gone by the time of
    // a tap.
    OnTap(b, ui.uiManager, [entry = sb.entry](UIManager& u) { (u.*entry)(); });
    *sb.field = o;
  }
  // Unlike the other screens, whose fields BuildGameUi sets at the end, this one is handed to the
  // manager here and has no entry in GameUi.
  m.settingsUI = screen;
  screen->SetActive(false);
}

// Builds one card for several questions. The unlock and blocked buttons share one place and the
// delete button lies across the same row, so PopUpController has to choose which of them show;
// nothing is hidden here. Its component is on the root, outside the container that it shows and
// hides.
void BuildPopup(Scene& scene, SceneObject* canvas, GameUi& ui) {
  auto* root = Stretched(scene, "PopUp", canvas);
  auto* popup = root->AddComponent<PopUpController>();
  ui.popup = popup;
  auto* shade = Stretched(scene, "Container", root);
  Fill(shade, colors::SHADE);
  popup->container = shade;
  auto* card = Pinned(scene, "Card", shade, {0.5f, 0.5f}, {600, 480});
  Fill(card, colors::SURFACE, 32);
  // The box runs from 170 to 410 on a card 480 high, above the button row and below the close
  // button. Text from 38 down to 20 is fitted to it, as messages differ in length.
  auto* message = Label(Stretched(scene, "Message", card, {0, 0}, {1, 1}, {44, 170}, {-44, -70}), "", 36,
                        colors::INK, true);
  message->bestFit = true;
  message->maxSize = 38;
  message->minSize = 20;
  popup->messageText = message;
  auto* close = RoundButton(scene, "CloseBtn", card, {1, 1}, 64, {-44, -44}, colors::BACKGROUND);
  Glyph(scene, close->Owner(), "\xE2\x9C\x95", 30, colors::INK);
  OnTap(close, popup, [](PopUpController& p) { p.HidePopUp(); });

  // Watching an advertisement, or paying coins, side by side.
  auto* unlock = TextButton(scene, "BtnUnlock", card, {0.5f, 0}, {300, 96}, {-120, 90}, colors::ACCENT, "ADS/watch",
                            colors::SURFACE);
  // The label keeps clear of the play sign.
  if (auto* label = unlock->Owner()->Find("Label"))
    if (auto* rect = label->GetComponent<engine::ui::RectTransform>()) rect->SetOffsetMin({84, 0});
  OnTap(unlock, popup, [](PopUpController& p) { p.Unlock(); });
  auto* play = Pinned(scene, "Play", unlock->Owner(), {0, 0.5f}, {60, 60}, {50, 0});
  Label(play, "\xE2\x96\xB6", 34, colors::SURFACE)->wrap = false;  // ▶
  popup->btnUnlock = unlock->Owner();
  auto* blocked = TextButton(scene, "BtnBlock", card, {0.5f, 0}, {300, 96}, {-120, 90}, colors::BACKGROUND,
                             "Popup/notAvailable", colors::MUTED);
  // It only tells the player that the offer is not available, so it gets no action and cannot be
  // pressed.
  blocked->SetInteractable(false);
  popup->btnBlock = blocked->Owner();
  auto* buyObject = Pinned(scene, "BtnBuy", card, {0.5f, 0}, {220, 96}, {160, 90});
  auto* buy = MakeButton(buyObject, colors::GOLD, 48);
  OnTapSound(buy);
  OnTap(buy, popup, [](PopUpController& p) { p.Buy(); });
  IconCoin(scene, Pinned(scene, "Coin", buyObject, {0, 0.5f}, {52, 52}, {50, 0}), 48);
  auto* price = Label(Stretched(scene, "Price", buyObject, {0, 0}, {1, 1}, {84, 0}, {-20, 0}), "0", 36, colors::INK, true);
  price->wrap = false;
  popup->btnBuy = buyObject;
  popup->buyPriceText = price;
  auto* del = TextButton(scene, "BtnDelete", card, {0.5f, 0}, {420, 96}, {0, 90}, colors::BADGE, "Popup/delete",
                         colors::SURFACE);
  OnTap(del, popup, [](PopUpController& p) { p.Delete(); });
  popup->delteBtn = del->Owner();
}

void BuildLoading(Scene& scene, SceneObject* canvas, GameUi& ui) {
  auto* root = Stretched(scene, "LoadingUI", canvas);
  auto* overlay = Stretched(scene, "Overlay", root);
  // Not quite opaque, so the screen behind shims through faintly while the overlay still takes the
  // taps meant for it.
  Fill(overlay, Color{0.957f, 0.945f, 0.925f, 0.92f});
  // Wide enough for the longest translation with its blinking dot at full size.
  auto* pill = Pinned(scene, "Pill", overlay, {0.5f, 0.5f}, {440, 100});
  Fill(pill, colors::SURFACE, 50)->raycastTarget = false;
  auto* label = PhraseLabel(Stretched(scene, "Label", pill, {0, 0}, {1, 1}, {24, 0}, {-24, 0}), "MainMenu/LOADING",
                            40, colors::ACCENT, true);
  label->wrap = false;
  // The controller sits on the root so that hiding the overlay does not stop it.
  auto* loading = root->AddComponent<LoadingUIController>();
  loading->container = overlay;
  loading->loadingText = label;
  ui.loading = loading;
}

// Over every screen, below the top bar; tapping it closes it.
void BuildSaveNotice(Scene& scene, SceneObject* canvas) {
  auto* root = Stretched(scene, "SaveNotice", canvas);
  // The centre is 184 below the top and the pill is 96 high, so it begins at 136, 16 units under
  // the top bar.
  auto* pill = Pinned(scene, "Notice", root, {0.5f, 1}, {640, 96}, {0, -TOP_BAR - 64});
  auto* button = MakeButton(pill, colors::INK, 24);
  auto* label = PhraseLabel(Stretched(scene, "Label", pill, {0, 0}, {1, 1}, {24, 8}, {-24, -8}),
                            SaveNotice::PROGRESS_FAILED_PHRASE, 28, colors::SURFACE);
  // Kept on the root, with the pill as the container, so that the notice can hide the pill and
  // still be there to show it again.
  auto* notice = root->AddComponent<SaveNotice>();
  notice->container = pill;
  // The notice gets the LocalizedText that PhraseLabel put beside the label, not the Text, so it
  // changes the phrase and the wording follows the language.
  notice->message = label->Owner()->GetComponent<LocalizedText>();
  OnTap(button, notice, [](SaveNotice& n) { n.Dismiss(); });
}

}  // namespace

// Returns pointers to objects that the scene owns; the struct itself owns nothing. The caller
// still has to connect them: Build in GameScene.cpp passes the result to BuildRewardUi,
// WirePainting and BuildTutorialShareUi.
GameUi BuildGameUi(Scene& scene) {
  // Lasts until the function returns, so everything below is created within it. Build in
  // GameScene.cpp already holds a batch around this call, so the two are nested.
  Scene::CreationBatch batch(scene);
  GameUi ui;
  auto* managerObject = scene.CreateObject("UIManager");
  // Comes before the screens, because their builders write fields of the manager and bind handlers
  // to it.
  ui.uiManager = managerObject->AddComponent<UIManager>();

  auto* canvas = scene.CreateObject("MainCanvas");
  auto* c = canvas->AddComponent<engine::ui::Canvas>();
  // Matching height keeps every screen's vertical layout on wide desktop windows; widths stretch.
  c->matchWidthOrHeight = 1.0f;
  ui.canvas = canvas;

  // This order is both the order of dependencies and the order of drawing. The gallery and
  // painting screens lie at the bottom, settings and the import sheet above them, then the popup,
  // the loading overlay and last the save notice. Moving a call changes what covers what.
  BuildGallery(scene, canvas, ui);
  BuildGameplay(scene, canvas, ui);
  BuildComplete(scene, canvas, ui);
  BuildSettings(scene, canvas, ui);
  ui.importSheet = BuildImportSheet(scene, canvas);
  // Left of the coins in the gallery's top bar.
  BuildAddModelButton(scene, ui.selectionUi->Find("TopBar"), 350, ui.importSheet);
  BuildPopup(scene, canvas, ui);
  BuildLoading(scene, canvas, ui);
  BuildSaveNotice(scene, canvas);

  // These fields are set once all the screens exist. The coin label, the settings screen and its
  // buttons were already stored by their own builders, so a new screen field can be set in either
  // place but must not be left out of both.
  UIManager& m = *ui.uiManager;
  m.mainCanvas = canvas;
  m.selectionUi = ui.selectionUi;
  m.gameplayUi = ui.gameplayUi;
  m.completeUI = ui.completeUI;
  m.backBtn = ui.backButton;
  return ui;
}

}  // namespace tessera
