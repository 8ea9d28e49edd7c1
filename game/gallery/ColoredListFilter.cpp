/*
 * Works out the chosen subset of started models on each late update and compares it with shown_,
 * the set the list was last matched to. The list is resized only when the two differ, its own
 * count has moved or another chip was chosen. ItemsOf is static and takes a null filter, so the
 * same answer can be had without an instance.
 */
#include "game/gallery/ColoredListFilter.h"

#include "engine/core/Engine.h"
#include "engine/io/Settings.h"
#include "engine/ui/Image.h"
#include "engine/ui/RecyclingList.h"
#include "engine/ui/Text.h"
#include "game/core/InitOnStart.h"
#include "game/persistence/ModelProgress.h"
#include "game/ui/PaintingLink.h"

namespace tessera {

std::vector<ModelColored> ColoredListFilter::ItemsOf(const ColoredListFilter* filter,
                                                     engine::Settings& settings) {
  const auto* started = painting_link::ModelColoreds(PlayerController::Current());
  if (!started) return {};
  if (!filter || filter->show_ == Show::All) return *started;
  std::vector<ModelColored> items;
  for (const ModelColored& m : *started) {
    const auto progress = ModelProgress::OfModel(settings, m.packIndex, m.modelIndex);
    const bool complete = progress && progress->Complete();
    // Keeps a model when both sides agree: an unfinished one gives false, which matches InProgress
    // and not Completed.
    if (complete == (filter->show_ == Show::Completed)) items.push_back(m);
  }
  return items;
}

void ColoredListFilter::SetShow(Show show) {
  // Compared before show_ is overwritten. A new choice forces a refill even if it yields the same
  // models; choosing the same chip again does not.
  const bool changed = show != show_;
  show_ = show;
  PaintChips();
  Sync(changed);
}

void ColoredListFilter::Sync(bool force) {
  engine::SceneObject* tab = list.Get();
  if (!tab) return;
  auto* recycling = tab->GetComponent<engine::ui::RecyclingList>();
  if (!recycling) return;
  std::vector<ModelColored> items = ItemsOf(this, GetEngine().GetSettings());
  const int count = static_cast<int>(items.size());
  // Comes before the early returns below, so the note is right even when the list needs no change.
  if (auto* note = emptyNote.Get(); note && note->ActiveSelf() != (count == 0))
    note->SetActive(count == 0);
  // The list was first filled with every started model, which is what "all" shows.
  if (!synced_ && !force && show_ == Show::All && recycling->totalCount == count) {
    // Takes over the first fill as it stands, which spares a needless refill from item 0.
    shown_ = std::move(items);
    synced_ = true;
    return;
  }
  // The count alone is not enough: under InProgress, one model completed and another started leave
  // it equal while the set differs.
  if (!force && synced_ && items == shown_ && recycling->totalCount == count) return;
  shown_ = std::move(items);
  synced_ = true;
  if (auto* init = tab->GetComponent<InitOnStart>()) init->totalCount = count;
  recycling->totalCount = count;
  // A hidden list is filled when it is shown (InitOnStart, or the next Sync).
  if (tab->ActiveInHierarchy()) recycling->RefillCells(0);
}

void ColoredListFilter::PaintChips() {
  const auto paint = [this](engine::ui::Button* chip, bool on) {
    if (!chip) return;
    if (auto* img = chip->Owner()->GetComponent<engine::ui::Image>())
      img->SetColor(on ? chipColor : engine::Color::Clear());
    if (auto* text = chip->Owner()->GetComponentInChildren<engine::ui::Text>())
      text->SetColor(on ? chipInk : chipIdleInk);
  };
  // All three are painted each time, so the chip chosen before loses its fill without being
  // remembered.
  paint(allChip.Get(), show_ == Show::All);
  paint(inProgressChip.Get(), show_ == Show::InProgress);
  paint(completedChip.Get(), show_ == Show::Completed);
}

}  // namespace tessera
