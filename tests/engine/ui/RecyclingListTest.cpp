// The recycling list: few cells reused while scrolling, each told the item it shows; drag with
// inertia between clamped ends; a drag over a cell's button is no tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "UiFixture.h"
#include "engine/ui/ListCell.h"
#include "engine/ui/RecyclingList.h"

using namespace engine;
using namespace engine::ui;

namespace {

std::vector<int> g_asked;  // every ScrollCellIndex call, in order

class RecordingCell : public Component, public ListCell {
 public:
  void ScrollCellIndex(int index) override {
    shown = index;
    ++calls;
    g_asked.push_back(index);
  }
  int shown = -1;
  int calls = 0;
};

class RecyclingListTest : public testing_support::UiFixture {
 protected:
  RecyclingListTest() {
    g_asked.clear();
    // A viewport of 5 cells of 100 units (item 0 at the top).
    listObject = MakeRect("list", nullptr, {0.5f, 0.5f}, {300, 500});
    listObject->AddComponent<Image>();  // catches drags between cells too
    list = listObject->AddComponent<RecyclingList>();
    list->cellSize = {300, 100};
    list->cellTemplate = [this](Scene& s, SceneObject* parent) {
      auto* cell = s.CreateObject("cell", parent);
      cell->AddComponent<RectTransform>();
      cell->AddComponent<Image>();
      auto* b = cell->AddComponent<Button>();
      auto* rec = cell->AddComponent<RecordingCell>();
      b->onClick.AddListener([this, rec] { tapped.push_back(rec->shown); });
      return cell;
    };
    list->totalCount = 11;
    list->RefillCells(0);
  }

  // Every placed cell shows the item its slot is for, at that item's place in the content.
  void ExpectCellsMatchItems() {
    std::vector<int> shown;
    for (size_t i = 0; i < list->Cells().size(); ++i) {
      SceneObject* cell = list->Cells()[i].Get();
      ASSERT_NE(cell, nullptr);
      const int item = list->ItemOfCell(i);
      if (item < 0) {
        EXPECT_FALSE(cell->ActiveSelf());
        continue;
      }
      EXPECT_TRUE(cell->ActiveSelf());
      EXPECT_EQ(cell->GetComponent<RecordingCell>()->shown, item);
      EXPECT_FLOAT_EQ(cell->GetComponent<RectTransform>()->anchoredPosition.y, -100.0f * item);
      shown.push_back(item);
    }
    // Every item that is at least partly inside the viewport has a cell.
    const float top = list->ScrollPosition();
    for (int item = 0; item < list->totalCount; ++item) {
      const bool visible = item * 100.0f < top + 500 && (item + 1) * 100.0f > top;
      if (visible) {
        EXPECT_NE(std::find(shown.begin(), shown.end(), item), shown.end())
            << "item " << item << " at scroll " << top;
      }
    }
  }

  SceneObject* listObject = nullptr;
  RecyclingList* list = nullptr;
  std::vector<int> tapped;
};

}  // namespace

TEST_F(RecyclingListTest, ScrollingThroughElevenItemsReusesSixCells) {
  EXPECT_EQ(g_asked, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(list->MaxScroll(), 600.0f);
  for (float s = 0; s <= 650; s += 25) {
    list->SetScrollPosition(s);
    ExpectCellsMatchItems();
  }
  EXPECT_EQ(list->ScrollPosition(), 600.0f) << "clamped at the end";
  EXPECT_EQ(list->Cells().size(), 6u);
  EXPECT_EQ(list->Content()->ChildCount(), 6u);
  // Scrolling down asks each new item once, in rising order.
  EXPECT_EQ(g_asked, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  for (float s = 600; s >= -50; s -= 30) {
    list->SetScrollPosition(s);
    ExpectCellsMatchItems();
  }
  EXPECT_EQ(list->ScrollPosition(), 0.0f);
  EXPECT_EQ(list->FirstItem(), 0);
}

TEST_F(RecyclingListTest, RefillAsksEveryPlacedCellAgain) {
  list->SetScrollPosition(300);
  g_asked.clear();
  list->RefillCells(0);
  EXPECT_EQ(list->ScrollPosition(), 0.0f);
  EXPECT_EQ(g_asked, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(list->RefillCount(), 2);

  g_asked.clear();
  list->totalCount = 3;
  list->RefillCells(0);
  EXPECT_EQ(g_asked, (std::vector<int>{0, 1, 2}));
  ExpectCellsMatchItems();
  int active = 0;
  for (const auto& c : list->Cells()) active += c->ActiveSelf() ? 1 : 0;
  EXPECT_EQ(active, 3);

  list->totalCount = -1;  // unset counts as empty
  list->RefillCells(0);
  for (const auto& c : list->Cells()) EXPECT_FALSE(c->ActiveSelf());
}

TEST_F(RecyclingListTest, ACellMayRefillItsListWhileBeingPlaced) {
  // Re-entrant refill (a cell's placement changes what the list shows): the list ends up
  // consistent instead of half placed.
  bool once = true;
  list->onCellPlaced = [&](SceneObject*, int item) {
    if (item == 2 && once) {
      once = false;
      list->totalCount = 4;
      list->RefillCells(0);
    }
  };
  list->RefillCells(0);
  ExpectCellsMatchItems();
  int active = 0;
  for (const auto& c : list->Cells()) active += c->ActiveSelf() ? 1 : 0;
  EXPECT_EQ(active, 4);
}

TEST_F(RecyclingListTest, DragScrollsWithInertiaAndDoesNotTap) {
  const glm::vec2 start = CenterOf(list->Cells()[2].Get());
  ui().PointerDown(start);
  for (int i = 1; i <= 6; ++i) {
    Step();
    ui().PointerMove(start + glm::vec2(0, 20.0f * static_cast<float>(i)));
  }
  EXPECT_TRUE(list->IsDragging());
  EXPECT_NEAR(list->ScrollPosition(), 120.0f, 1e-3f);
  ui().PointerUp(start + glm::vec2(0, 120));
  EXPECT_TRUE(tapped.empty());
  EXPECT_GT(list->Velocity(), 0.0f);

  Step(10);
  const float coasted = list->ScrollPosition();
  EXPECT_GT(coasted, 120.0f);
  Step(600);
  EXPECT_EQ(list->Velocity(), 0.0f);
  EXPECT_LE(list->ScrollPosition(), list->MaxScroll());
  ExpectCellsMatchItems();

  // A plain tap on a cell still taps, and reports the item that cell shows now.
  SceneObject* cell = nullptr;
  for (size_t i = 0; i < list->Cells().size(); ++i)
    if (list->ItemOfCell(i) >= 0 &&
        list->Cells()[i]
                ->GetComponent<RectTransform>()
                ->ScreenRect()
                .Intersect(listObject->GetComponent<RectTransform>()->ScreenRect())
                .Height() >= 99)
      cell = list->Cells()[i].Get();
  ASSERT_NE(cell, nullptr);
  const glm::vec2 c = CenterOf(cell);
  ui().PointerDown(c);
  ui().PointerUp(c);
  EXPECT_EQ(tapped, (std::vector<int>{cell->GetComponent<RecordingCell>()->shown}));
}

TEST_F(RecyclingListTest, DraggingPastTheEndsStopsThere) {
  const glm::vec2 start = CenterOf(listObject);
  ui().PointerDown(start);
  Step();
  ui().PointerMove(start - glm::vec2(0, 300));  // pulls the content down, above item 0
  EXPECT_EQ(list->ScrollPosition(), 0.0f);
  ui().PointerUp(start);
  Step(30);
  EXPECT_EQ(list->ScrollPosition(), 0.0f);
  list->ScrollTo(9);
  EXPECT_EQ(list->ScrollPosition(), 600.0f) << "as far as the end allows";
  list->ScrollTo(3);
  EXPECT_EQ(list->ScrollPosition(), 300.0f);
  EXPECT_EQ(list->FirstItem(), 3);
}

TEST_F(RecyclingListTest, CellsOutsideTheViewportAreClippedForPointers) {
  // Cell 5 waits just below the viewport: pointers there do not reach it.
  SceneObject* sixth = list->Cells()[5].Get();
  ASSERT_EQ(list->ItemOfCell(5), 5);
  const glm::vec2 c = CenterOf(sixth);
  ui().PointerDown(c);
  ui().PointerUp(c);
  EXPECT_TRUE(tapped.empty());
  EXPECT_FALSE(ui().IsPointerOverUi(c));
}

TEST_F(RecyclingListTest, GridAndHorizontalLayoutsPlaceItemsInReadingOrder) {
  list->layout = ListLayout::Grid;
  list->cellSize = {100, 100};
  list->totalCount = 11;
  list->RefillCells(0);
  // 3 columns fit the 300 units; all 11 items fit the viewport.
  for (size_t i = 0; i < list->Cells().size(); ++i) {
    const int item = list->ItemOfCell(i);
    if (item < 0) continue;
    const auto pos = list->Cells()[i]->GetComponent<RectTransform>()->anchoredPosition;
    EXPECT_EQ(pos, glm::vec2(100.0f * static_cast<float>(item % 3),
                             -100.0f * static_cast<float>(item / 3)))
        << item;
  }
  EXPECT_EQ(list->MaxScroll(), 0.0f);

  list->layout = ListLayout::Horizontal;
  list->RefillCells(0);
  EXPECT_EQ(list->MaxScroll(), 1100.0f - 300.0f);
  list->SetScrollPosition(250);
  EXPECT_EQ(list->FirstItem(), 2);
  for (size_t i = 0; i < list->Cells().size(); ++i) {
    if (const int item = list->ItemOfCell(i); item >= 0) {
      EXPECT_EQ(list->Cells()[i]->GetComponent<RecordingCell>()->shown, item);
    }
  }
}
