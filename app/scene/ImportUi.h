// ImportUi: the import sheet's widgets (preview, size and colour choices, progress, Make and
// Cancel) over the whole canvas, and the gallery's "+" that opens it with the explanation.
#pragma once

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace tessera {

class ImportSheet;

// Builds the sheet, closed, as the last child of `canvas` so far.
ImportSheet* BuildImportSheet(engine::Scene& scene, engine::SceneObject* canvas);
// The "+" in the gallery's top bar, `rightInset` canvas units from its right edge.
void BuildAddModelButton(engine::Scene& scene, engine::SceneObject* topBar, float rightInset,
                         ImportSheet* sheet);

}  // namespace tessera
