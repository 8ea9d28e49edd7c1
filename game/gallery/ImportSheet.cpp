#include "game/gallery/ImportSheet.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/core/Task.h"
#include "engine/device/DeviceServices.h"
#include "engine/i18n/Localization.h"
#include "engine/input/Input.h"
#include "engine/render/Texture.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/gallery/UserModels.h"
#include "game/painting/PlayerController.h"
#include "game/ui/LocalizedText.h"

namespace tessera {
namespace {

bool IsVox(const std::string& file) {
  std::string extension = std::filesystem::path(file).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".vox";
}

}  // namespace

void ImportSheet::Awake() {
  dropped_ = GetEngine().Get<engine::Input>().fileDropped.Connect([this](const std::string& file) {
    if (startImport) OpenFile(file);
  });
  Show(State::Closed);
}

void ImportSheet::OnDestroy() {
  dropped_.Disconnect();
  // Cancels the runs and waits for them: their workers write into the jobs.
  job_.reset();
  retiring_.clear();
}

const char* ImportSheet::FaultPhrase(ImportFault fault) {
  switch (fault) {
    case ImportFault::Unreadable:
      return UNREADABLE_PHRASE;
    case ImportFault::TooBig:
      return TOO_BIG_PHRASE;
    case ImportFault::NotAModel:
      return NOT_A_MODEL_PHRASE;
    case ImportFault::NotHere:
      return NOT_HERE_PHRASE;
    default:
      return FAILED_PHRASE;
  }
}

std::string ImportSheet::StatusPhrase() const {
  switch (state_) {
    case State::HowTo:
      return HOW_TO_PHRASE;
    case State::Previewing:
      return PREVIEWING_PHRASE;
    case State::Choosing:
      return IsVox(file_) ? CHOOSE_VOX_PHRASE : CHOOSE_PHRASE;
    case State::Making:
      return MAKING_PHRASE;
    case State::Failed:
      return FaultPhrase(fault_);
    case State::Done:
      return DONE_PHRASE;
    case State::Closed:
      break;
  }
  return {};
}

float ImportSheet::Progress() const {
  if (state_ == State::Done) return 1.0f;
  return state_ == State::Making && job_ ? std::clamp(job_->progress.load(), 0.0f, 1.0f) : 0.0f;
}

void ImportSheet::OpenFile(const std::string& file) {
  if (state_ == State::Making || state_ == State::Done) {
    engine::LogInfo("Import: '", file, "' waits: a model is being made");
    return;
  }
  file_ = file;
  if (auto* image = preview.Get()) image->SetSprite({});
  if (auto* label = fileName.Get() ? fileName->GetComponent<engine::ui::Text>() : nullptr)
    label->SetText(std::filesystem::path(file).filename().string());
  StartPreview();
}

void ImportSheet::OpenHowTo() {
  if (state_ == State::Making || state_ == State::Done) return;
  Retire();
  file_.clear();
  Show(State::HowTo);
}

bool ImportSheet::CanChooseFiles() const {
  const auto* services = GetEngine().Find<engine::DeviceServices>();
  return startImport && services && services->CanChooseFiles();
}

void ImportSheet::ChooseFile() {
  if (state_ == State::Making || state_ == State::Done) return;
  if (!CanChooseFiles()) {
    OpenHowTo();
    return;
  }
  auto& services = GetEngine().Get<engine::DeviceServices>();
  const std::string title = GetEngine().Get<engine::Localization>().GetTranslation(TITLE_PHRASE);
  const std::vector<std::string> extensions(FILE_EXTENSIONS.begin(), FILE_EXTENSIONS.end());
  const bool opened = services.OpenFileChooser(
      title, extensions, [self = engine::Ref<ImportSheet>(this)](const engine::FileChoice& choice) {
        ImportSheet* sheet = self.Get();
        if (!sheet) return;  // the scene was built again meanwhile
        sheet->chooserOpen_ = false;
        switch (choice.outcome) {
          case engine::FileChoice::Outcome::Chosen:
            if (!choice.path.empty()) sheet->OpenFile(choice.path);
            break;
          case engine::FileChoice::Outcome::Unavailable:
            sheet->OpenHowTo();
            break;
          case engine::FileChoice::Outcome::Cancelled:
            break;
        }
      });
  if (opened)
    chooserOpen_ = true;
  else if (!chooserOpen_)  // refused while one is open: that one goes on
    OpenHowTo();
}

void ImportSheet::ChooseSize(int index) {
  if (state_ != State::Choosing && state_ != State::Previewing) return;
  sizeIndex_ = std::clamp(index, 0, 2);
  PaintChoices();
}

void ImportSheet::ChooseColors(int index) {
  if (state_ != State::Choosing && state_ != State::Previewing) return;
  const int chosen = std::clamp(index, 0, static_cast<int>(COLOR_CHOICES.size()) - 1);
  if (chosen == colorIndex_) return;
  colorIndex_ = chosen;
  PaintChoices();
  StartPreview();  // the preview shows the colours the model will have
}

void ImportSheet::StartPreview() {
  Retire();  // a preview under way is of another file or other colours
  if (!startImport || file_.empty()) return;
  ImportJobRequest request;
  request.file = file_;
  request.sizeIndex = 0;
  request.colors = Colors();
  request.previewOnly = true;
  job_ = startImport(request);
  if (job_) job_->startedFrame = GetEngine().time.frameCount;
  Show(State::Previewing);
}

void ImportSheet::Make() {
  if (!startImport || file_.empty() || (state_ != State::Choosing && state_ != State::Previewing))
    return;
  Retire();
  ImportJobRequest request;
  request.file = file_;
  request.sizeIndex = sizeIndex_;
  request.colors = Colors();
  job_ = startImport(request);
  if (job_) job_->startedFrame = GetEngine().time.frameCount;
  Show(State::Making);
}

void ImportSheet::Cancel() {
  if (state_ == State::Done) return;  // the model is stored; the gallery is on its way
  // The worker checks the flag between rows and stops before storing anything.
  Retire();
  Show(State::Closed);
}

void ImportSheet::Retire() {
  if (!job_) return;
  // Told to stop, and let go of once it has: the frame loop never waits for a worker, which may
  // be deep in reading a large file.
  job_->cancel = true;
  // An inline run not yet run has nothing to stop.
  if (job_->runInline) {
    job_.reset();
    return;
  }
  retiring_.push_back(std::move(job_));
}

void ImportSheet::Update() {
  std::erase_if(retiring_, [](const std::unique_ptr<ImportJob>& j) {
    return j->finished.load(std::memory_order_acquire);
  });
  if (auto* bar = progressBar.Get())
    if (engine::SceneObject* fill = bar->Find("Fill"))
      if (auto* rect = fill->GetComponent<engine::ui::RectTransform>())
        rect->SetAnchors({0, 0}, {std::max(Progress(), 0.001f), 1});
  // An inline run stalls the frame it runs in: a whole frame before it shows that it is under
  // way (started between frames or in one, it waits for a full frame drawn after).
  if (job_ && job_->runInline && !job_->finished.load(std::memory_order_acquire) &&
      GetEngine().time.frameCount >= job_->startedFrame + 2) {
    const std::function<void()> run = std::move(job_->runInline);
    job_->runInline = nullptr;
    run();
  }
  if (job_ && job_->finished.load(std::memory_order_acquire)) {
    std::unique_ptr<ImportJob> job = std::move(job_);
    Finish(*job);
  }
}

void ImportSheet::Finish(ImportJob& job) {
  const bool previewed = state_ == State::Previewing;
  if (job.fault != ImportFault::None) {
    engine::LogWarning("Import: ", job.message);
    fault_ = job.fault;
    Show(State::Failed);
    return;
  }
  if (auto* image = preview.Get(); image && job.picture.Width() > 0)
    image->SetSprite(
        engine::ui::Sprite::Create(std::make_shared<engine::Texture>(std::move(job.picture))));
  if (previewed) {
    Show(State::Choosing);
    return;
  }
  made_ = job.entry;
  engine::LogInfo("Import: '", file_, "' is ", made_.modelName, " in ", MY_MODELS_PACK_NAME);
  Show(State::Done);
  StartCoroutine(CR_ShowNewModel());
}

engine::Task ImportSheet::CR_ShowNewModel() {
  // A moment to see that it worked; then the gallery is built again with the model in it, and
  // it is the current pick. A model being painted is left the usual way first, which saves it.
  co_await engine::WaitForSeconds{0.6f};
  // The game stays "playing" in the gallery too: only a model on screen is left. One painted
  // earlier waits hidden, and leaving it again would picture it hidden over its thumbnail.
  const engine::SceneObject* shown = PlayerController::currentModel.Get();
  if (auto* gm = GameManager::Instance; gm && gm->GameState() == GameState::Playing)
    if (PlayerController* p = PlayerController::Current(); p && shown && shown->ActiveInHierarchy())
      p->BackToGallery();
  if (CharacterManager* packs = CharacterManager::Instance) {
    auto models = UserModels::Load();
    if (models) {
      int pack = -1;
      for (int p = 0; p < packs->PackCount(); ++p)
        if (packs->characterPacks[static_cast<size_t>(p)].packName == MY_MODELS_PACK_NAME) pack = p;
      if (pack < 0) pack = packs->PackCount();
      const int model = UserModels::Find(*models, made_.modelName);
      if (model >= 0) {
        packs->SetCurrentCharacterPackIndex(pack);
        packs->SetCurrentCharacterIndex(model);
      }
    }
  }
  co_await engine::NextFrame{};
  GetScene().ReloadActiveScene();
}

void ImportSheet::Show(State state) {
  state_ = state;
  const bool open = state != State::Closed;
  if (auto* p = panel.Get()) p->SetActive(open);
  if (!open) return;
  // A fault shows the drop target again, with what went wrong under it: another file may do.
  const bool withFile = state != State::HowTo && state != State::Failed;
  if (auto* c = choices.Get()) c->SetActive(withFile);
  const bool sizes = !IsVox(file_);
  if (auto* r = sizeRow.Get()) r->SetActive(sizes);
  PlaceColorRow(sizes);
  if (auto* h = howTo.Get()) h->SetActive(!withFile);
  if (auto* f = fileName.Get()) f->SetActive(state != State::HowTo);
  if (auto* b = progressBar.Get()) b->SetActive(state == State::Making || state == State::Done);
  if (auto* m = makeButton.Get())
    m->SetActive(state == State::Choosing || state == State::Previewing);
  if (auto* m = makeButton.Get())
    if (auto* button = m->GetComponent<engine::ui::Button>())
      button->SetInteractable(state == State::Choosing);
  if (auto* c = cancelButton.Get()) c->SetActive(state == State::Making);
  // While the model is made the choices it was made with stay on show, greyed.
  const bool choosing = state == State::Choosing || state == State::Previewing;
  for (const auto* row : {&sizeButtons, &colorButtons})
    for (const auto& b : *row)
      if (engine::ui::Button* button = b.Get()) button->SetInteractable(choosing);
  // A file of a kind this build cannot make: the explanation's place says what it can make, and
  // the chooser stays on offer for such a file.
  const bool cannotMake = state == State::Failed && fault_ == ImportFault::NotHere;
  if (auto* c = chooseButton.Get()) c->SetActive(!withFile && CanChooseFiles());
  if (auto* h = howTo.Get())
    if (engine::SceneObject* e = h->Find("Explanation"))
      if (auto* text = e->GetComponent<LocalizedText>()) {
        text->phraseName = cannotMake ? NOT_HERE_PHRASE : HOW_TO_PHRASE;
        text->Refresh();
      }
  if (auto* s = status.Get()) {
    // The explanation has a place of its own.
    s->Owner()->SetActive(state != State::HowTo && !cannotMake);
    s->phraseName = StatusPhrase();
    if (auto* label = s->GetComponent<engine::ui::Text>())
      label->SetColor(state == State::Failed ? faultInk : statusInk);
    s->Refresh();
  }
  PaintChoices();
}

void ImportSheet::PlaceColorRow(bool underSizes) {
  auto* colors = colorRow.Get() ? colorRow->GetComponent<engine::ui::RectTransform>() : nullptr;
  auto* sizes = sizeRow.Get() ? sizeRow->GetComponent<engine::ui::RectTransform>() : nullptr;
  if (!colors || !sizes) return;
  if (!colorRowPlace_) colorRowPlace_ = colors->anchoredPosition;
  colors->anchoredPosition = underSizes ? *colorRowPlace_ : sizes->anchoredPosition;
}

void ImportSheet::PaintChoices() {
  const auto paint = [&](const std::array<engine::Ref<engine::ui::Button>, 3>& buttons,
                         int chosen) {
    for (size_t i = 0; i < buttons.size(); ++i) {
      engine::ui::Button* b = buttons[i].Get();
      if (!b) continue;
      const bool on = static_cast<int>(i) == chosen;
      if (auto* img = b->Owner()->GetComponent<engine::ui::Image>())
        img->SetColor(on ? chosenColor : otherColor);
      if (auto* t = b->Owner()->GetComponentInChildren<engine::ui::Text>())
        t->SetColor(on ? chosenInk : otherInk);
    }
  };
  paint(sizeButtons, sizeIndex_);
  paint(colorButtons, colorIndex_);
}

}  // namespace tessera
