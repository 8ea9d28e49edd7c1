// The hit test keeps its walk of the UI for the questions of one frame: every kind of change
// still shows in the next answer.
#include <gtest/gtest.h>

#include <functional>

#include "UiFixture.h"
#include "engine/ui/CanvasGroup.h"

namespace {

class UiHitCacheTest : public testing_support::UiFixture {};

}  // namespace

// The hit test is asked many times a frame: it walks the UI once and keeps the walk while nothing
// it depends on changes, and every kind of change (a setter, a field set directly, a new frame)
// still shows in the next answer.
TEST_F(UiHitCacheTest, OneWalkServesAFrameUntilTheUiChanges) {
  auto* panel = MakeImage("panel", nullptr, {0.5f, 0.5f}, {200, 200});
  auto* group = panel->Owner()->AddComponent<engine::ui::CanvasGroup>();
  const glm::vec2 centre{360, 640};
  const auto walksFor = [&](bool hit, const char* what) {
    const uint64_t before = ui().HitWalks();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ui().IsPointerOverUi(centre), hit) << what;
    EXPECT_EQ(ui().Raycast(centre) != nullptr, hit) << what;
    return ui().HitWalks() - before;
  };
  EXPECT_EQ(walksFor(true, "built"), 1u);
  EXPECT_EQ(walksFor(true, "unchanged"), 0u);

  const struct {
    const char* what;
    std::function<void()> change;
    bool hit;
  } changes[] = {
      {"raycast target off", [&] { panel->raycastTarget = false; }, false},
      {"raycast target on", [&] { panel->raycastTarget = true; }, true},
      {"group stops blocking", [&] { group->blocksRaycasts = false; }, false},
      {"group blocks", [&] { group->blocksRaycasts = true; }, true},
      {"moved aside",
       [&] {
         panel->Owner()->GetComponent<engine::ui::RectTransform>()->anchoredPosition = {300, 0};
       },
       false},
      {"moved back",
       [&] {
         panel->Owner()->GetComponent<engine::ui::RectTransform>()->anchoredPosition = {0, 0};
       },
       true},
      {"hidden", [&] { panel->Owner()->SetActive(false); }, false},
      {"shown", [&] { panel->Owner()->SetActive(true); }, true},
      {"disabled", [&] { panel->SetEnabled(false); }, false},
      {"enabled", [&] { panel->SetEnabled(true); }, true},
      {"scaled to nothing",
       [&] {
         panel->GetTransform().SetLocalScale({0, 1, 1});
       },
       false},
      {"scaled back",
       [&] {
         panel->GetTransform().SetLocalScale({1, 1, 1});
       },
       true},
      {"canvas off", [&] { canvas->SetEnabled(false); }, false},
      {"canvas on", [&] { canvas->SetEnabled(true); }, true},
  };
  for (const auto& c : changes) {
    c.change();
    EXPECT_EQ(walksFor(c.hit, c.what), 1u) << c.what;
  }
  // A cover added on top, then destroyed at once.
  auto* cover = scene().CreateObject("cover", canvasObject);
  cover->AddComponent<engine::ui::RectTransform>()->Pin({0.5f, 0.5f}, {50, 50});
  cover->AddComponent<engine::ui::Image>();
  EXPECT_EQ(ui().Raycast(centre), cover);
  scene().DestroyImmediate(cover);
  EXPECT_EQ(ui().Raycast(centre), panel->Owner());

  // Each frame starts afresh, whatever happened in the last one.
  engine->StepFrames(1);
  EXPECT_EQ(walksFor(true, "next frame"), 1u);
}
