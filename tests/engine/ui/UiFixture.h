// A UI test fixture: an engine with a portrait canvas and helpers that build UI objects in code.
#pragma once

#include <string>

#include "engine/render/Display.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "support/EngineFixture.h"

namespace testing_support {

class UiFixture : public EngineFixture {
 protected:
  UiFixture() {
    ui().routeInput = false;  // tests drive the pointer calls unless they say otherwise
    canvasObject = scene().CreateObject("Canvas");
    canvas = canvasObject->AddComponent<engine::ui::Canvas>();
  }

  engine::ui::UiSystem& ui() { return engine->Get<engine::ui::UiSystem>(); }
  void SetWindow(int width, int height) { engine->Get<engine::Display>().SetSize(width, height); }

  // A rectangle pinned at `anchor` (pivot at the centre unless given), in canvas units.
  engine::SceneObject* MakeRect(const std::string& name, engine::SceneObject* parent,
                                glm::vec2 anchor, glm::vec2 size,
                                glm::vec2 position = glm::vec2(0.0f),
                                glm::vec2 pivot = glm::vec2(0.5f)) {
    auto* o = scene().CreateObject(name, parent ? parent : canvasObject);
    o->AddComponent<engine::ui::RectTransform>()->Pin(anchor, size, position, pivot);
    return o;
  }
  engine::ui::Image* MakeImage(const std::string& name, engine::SceneObject* parent,
                               glm::vec2 anchor, glm::vec2 size,
                               glm::vec2 position = glm::vec2(0.0f)) {
    return MakeRect(name, parent, anchor, size, position)->AddComponent<engine::ui::Image>();
  }
  engine::ui::Button* MakeButton(const std::string& name, engine::SceneObject* parent,
                                 glm::vec2 anchor, glm::vec2 size,
                                 glm::vec2 position = glm::vec2(0.0f)) {
    auto* image = MakeImage(name, parent, anchor, size, position);
    return image->Owner()->AddComponent<engine::ui::Button>();
  }
  // Screen centre of an object's rectangle.
  static glm::vec2 CenterOf(engine::SceneObject* o) {
    return o->GetComponent<engine::ui::RectTransform>()->ScreenRect().Center();
  }

  engine::SceneObject* canvasObject = nullptr;
  engine::ui::Canvas* canvas = nullptr;
};

}  // namespace testing_support
