// ImportUi: the import sheet's widgets (preview, size and colour choices, progress, Make and
// Cancel) over the whole canvas, and the gallery's "+" that opens the file chooser or the sheet
// with the explanation.
#pragma once

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace tessera {

class ImportSheet;
class ModelCallBack;

// Builds the sheet, closed, as the last child of `canvas` so far.
ImportSheet* BuildImportSheet(engine::Scene& scene, engine::SceneObject* canvas);
// The face of the cell after the player's own models ("+", and what it does), hidden.
void AddModelFace(engine::Scene& scene, engine::SceneObject* cell, ModelCallBack* callBack);
// The "+" in the gallery's top bar, `rightInset` canvas units from its right edge.
void BuildAddModelButton(engine::Scene& scene, engine::SceneObject* topBar, float rightInset,
                         ImportSheet* sheet);

}  // namespace tessera
