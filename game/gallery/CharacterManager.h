// CharacterManager: the packs of models the game offers and the current pick, which is kept in
// the stored settings so that the same model is current after a restart.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace tessera {

struct ModelInPack {
  std::string modelName;   // asset name; also the key of its unlock flag
  std::string screenShot;  // stock picture, a path under the assets folder
  bool isFree = false;
};

struct CharacterPack {
  std::string packName;
  std::string resourcesPath;
  std::vector<ModelInPack> charactersInPack;
};

class CharacterManager : public engine::Component {
 public:
  static inline CharacterManager* Instance = nullptr;
  static inline const std::string CURRENT_CHARACTER_PACK_KEY = "ORBEN_CURRENT_CHARACTER_PACK";
  static inline const std::string CURRENT_CHARACTER_KEY = "ORBEN_CURRENT_CHARACTER";
  // The statics back to their fresh-process values (see game/core/GameStatics.h).
  static void ResetStatics() { Instance = nullptr; }

  std::string allTabName = "ALL";
  std::vector<CharacterPack> characterPacks;
  std::string currentPackName;

  // Read on every use; writing stores and flushes at once.
  [[nodiscard]] int CurrentCharacterPackIndex();
  void SetCurrentCharacterPackIndex(int value);
  [[nodiscard]] int CurrentCharacterIndex();
  void SetCurrentCharacterIndex(int value);

  // The pick, clamped to the pack list: a stored pick that no longer fits (fewer packs or
  // models than when it was stored) falls back to pack 0, model 0.
  [[nodiscard]] int ValidPackIndex();
  [[nodiscard]] int ValidModelIndex();
  [[nodiscard]] const ModelInPack* Model(int packIndex, int modelIndex) const;
  [[nodiscard]] int PackCount() const { return static_cast<int>(characterPacks.size()); }
  [[nodiscard]] int ModelCount(int packIndex) const;
  [[nodiscard]] bool IsUnlocked(const ModelInPack& model);

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace tessera
