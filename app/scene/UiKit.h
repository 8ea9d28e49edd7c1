// UiKit: the small widget vocabulary the screens are built from (panels, labels, buttons, badges)
// and the game's icons, drawn from rounded shapes and font glyphs in one flat style.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/math/Color.h"

namespace engine {
class Scene;
class SceneObject;
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui
}  // namespace engine

namespace tessera::uikit {

// The look, in one place.
namespace colors {
inline constexpr engine::Color BACKGROUND{0.957f, 0.945f, 0.925f, 1};
inline constexpr engine::Color SURFACE{1, 1, 1, 1};
inline constexpr engine::Color INK{0.18f, 0.18f, 0.23f, 1};
inline constexpr engine::Color MUTED{0.55f, 0.55f, 0.6f, 1};
inline constexpr engine::Color ACCENT{1.0f, 0.478f, 0.349f, 1};
inline constexpr engine::Color ACCENT_SOFT{1.0f, 0.87f, 0.82f, 1};
inline constexpr engine::Color GOLD{1.0f, 0.78f, 0.2f, 1};
inline constexpr engine::Color GOLD_DARK{0.9f, 0.6f, 0.1f, 1};
inline constexpr engine::Color SHADE{0, 0, 0, 0.45f};
inline constexpr engine::Color BADGE{0.91f, 0.25f, 0.3f, 1};
inline constexpr engine::Color PROGRESS{0.2f, 0.68f, 0.45f, 1};
}  // namespace colors

// A rectangle stretched over its parent between two anchors, inset by offsets (canvas units).
// Height of the house banner strip; the painting screen keeps clear of it.
inline constexpr float BANNER_HEIGHT = 56;

engine::SceneObject* Stretched(engine::Scene& scene, const std::string& name, engine::SceneObject* parent,
                               glm::vec2 anchorMin = glm::vec2(0.0f), glm::vec2 anchorMax = glm::vec2(1.0f),
                               glm::vec2 offsetMin = glm::vec2(0.0f), glm::vec2 offsetMax = glm::vec2(0.0f));
// A rectangle of fixed size pinned at an anchor point of its parent.
engine::SceneObject* Pinned(engine::Scene& scene, const std::string& name, engine::SceneObject* parent,
                            glm::vec2 anchor, glm::vec2 size, glm::vec2 position = glm::vec2(0.0f),
                            glm::vec2 pivot = glm::vec2(0.5f));

engine::ui::Image* Fill(engine::SceneObject* object, const engine::Color& color, float cornerRadius = 0);
// A circle of `diameter` centred at `position` from the parent's anchor point.
engine::ui::Image* Circle(engine::Scene& scene, const std::string& name, engine::SceneObject* parent,
                          glm::vec2 anchor, float diameter, const engine::Color& color,
                          glm::vec2 position = glm::vec2(0.0f));
// A label filling `object` (centred unless told otherwise); does not catch pointers.
engine::ui::Text* Label(engine::SceneObject* object, const std::string& text, int size, const engine::Color& color,
                        bool bold = false);
// The same, showing a phrase of the current language, kept up to date on language changes.
engine::ui::Text* PhraseLabel(engine::SceneObject* object, const std::string& phraseName, int size,
                              const engine::Color& color, bool bold = false);
// A rounded, tinted button on `object`.
engine::ui::Button* MakeButton(engine::SceneObject* object, const engine::Color& color, float cornerRadius);
// A glyph icon (one character of the bundled font) centred in `parent`.
engine::ui::Text* Glyph(engine::Scene& scene, engine::SceneObject* parent, const std::string& glyph, int size,
                        const engine::Color& color);
// A small round count badge at the top right of `parent`; returns its label.
engine::ui::Text* Badge(engine::Scene& scene, engine::SceneObject* parent, const std::string& name);
void Rotate(engine::SceneObject* object, float degrees);

// Icons: each fills `parent` (square, any size up to ~120 units) and catches no pointers.
void IconMagnifier(engine::Scene& scene, engine::SceneObject* parent, const engine::Color& color,
                   const engine::Color& background);
void IconBomb(engine::Scene& scene, engine::SceneObject* parent);
void IconLock(engine::Scene& scene, engine::SceneObject* parent, const engine::Color& color);
void IconCoin(engine::Scene& scene, engine::SceneObject* parent, float diameter);
void IconSpeaker(engine::Scene& scene, engine::SceneObject* parent, const engine::Color& color, bool off);
void IconPalette(engine::Scene& scene, engine::SceneObject* parent);
void IconTrash(engine::Scene& scene, engine::SceneObject* parent, const engine::Color& color);

}  // namespace tessera::uikit
