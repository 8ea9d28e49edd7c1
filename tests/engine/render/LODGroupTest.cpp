// Level-of-detail groups: which renderers draw for every combination of group state, forced or
// automatic level and the renderers' own flags.
#include <gtest/gtest.h>

#include "RenderTestScene.h"
#include "engine/render/LODGroup.h"
#include "support/EngineFixture.h"

using namespace engine;
using render_test::AddCamera;
using render_test::AddRenderer;
using render_test::DrawnNames;
using render_test::Sorted;

namespace {

using Names = std::vector<std::string>;

// A colour group as a model asset lays it out: its own renderer (in no level) and the two
// level-of-detail objects; level 0 and 1 show the numbers, level 2 the far view.
class LODGroupTest : public testing_support::EngineFixture {
 protected:
  void Build(float scale) {
    camera = AddCamera(scene(), "camera", 2.0f);  // view height 4
    group = scene().CreateObject("group");
    group->GetTransform().SetLocalScale(glm::vec3(scale));
    group->AddComponent<MeshFilter>(render_test::UnitCube());
    group->AddComponent<MeshRenderer>(colorMaterial);
    far = AddRenderer(scene(), "LODObject", lodMaterial, group);
    numbers = AddRenderer(scene(), "LODObjectOrg", numberMaterial, group);
    lod = group->AddComponent<LODGroup>();
    std::vector<LOD> levels = lod->GetLODs();
    ASSERT_GE(levels.size(), 3u);
    levels[0].renderers = {numbers};
    levels[1] = LOD(0.0001f, {numbers});
    levels[2] = LOD(0.0f, {far});
    levels.resize(3);
    lod->SetLODs(levels);
  }
  Names Drawn() {
    engine->Get<RenderWorld>().BuildDrawList(*camera, list);
    return Sorted(DrawnNames(list));
  }

  MaterialPtr colorMaterial = std::make_shared<Material>("color");
  MaterialPtr lodMaterial = std::make_shared<Material>("lod");
  MaterialPtr numberMaterial = std::make_shared<Material>("number", MaterialKind::Numbered);
  Camera* camera = nullptr;
  SceneObject* group = nullptr;
  MeshRenderer* far = nullptr;
  MeshRenderer* numbers = nullptr;
  LODGroup* lod = nullptr;
  DrawList list;
};

struct LodCase {
  const char* name;
  bool groupEnabled;
  int forcedLevel;
  bool numbersEnabled;
  float scale;  // the unit cube's size in a view 4 units high
  Names drawn;
};

class LODRuleTest : public LODGroupTest, public testing::WithParamInterface<LodCase> {};

}  // namespace

TEST_P(LODRuleTest, DrawsTheRenderersTheRuleSays) {
  const LodCase& c = GetParam();
  Build(c.scale);
  lod->SetEnabled(c.groupEnabled);
  lod->ForceLOD(c.forcedLevel);
  numbers->SetEnabled(c.numbersEnabled);
  EXPECT_EQ(Drawn(), c.drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LODRuleTest,
    testing::Values(
        LodCase{"ForcedNumbers", true, 1, true, 1, {"LODObjectOrg", "group"}},
        LodCase{"ForcedFarView", true, 2, true, 1, {"LODObject", "group"}},
        LodCase{"ForcedPastLastShowsLast", true, 7, true, 1, {"LODObject", "group"}},
        LodCase{"AutomaticMidSizeIsLevel1", true, -1, true, 1, {"LODObjectOrg", "group"}},
        LodCase{"AutomaticLargeIsLevel0", true, -1, true, 3, {"LODObjectOrg", "group"}},
        LodCase{"AutomaticTinyIsLevel2", true, -1, true, 0.0002f, {"LODObject", "group"}},
        LodCase{"EnabledLevelRendererOff", true, 1, false, 1, {"group"}},
        LodCase{"DisabledAllByOwnFlags", false, 2, true, 1, {"LODObject", "LODObjectOrg", "group"}},
        LodCase{"DisabledRendererOff", false, 1, false, 1, {"LODObject", "group"}}),
    [](const testing::TestParamInfo<LodCase>& param) { return std::string(param.param.name); });

TEST_F(LODGroupTest, AutomaticLevelFollowsTheZoom) {
  Build(1);
  EXPECT_EQ(lod->CurrentLOD(*camera), 1);
  camera->SetOrthographicSize(0.5f);  // the cube fills the view
  EXPECT_EQ(lod->CurrentLOD(*camera), 0);
  camera->SetOrthographicSize(1e5f);
  EXPECT_EQ(lod->CurrentLOD(*camera), 2);
  EXPECT_EQ(Drawn(), (Names{"LODObject", "group"}));
}

TEST_F(LODGroupTest, CompletedGroupDrawsOnlyItsOwnMesh) {
  // What the game does when the last cube of a colour is painted.
  Build(1);
  lod->ForceLOD(1);
  group->GetComponent<MeshRenderer>()->SetEnabled(true);
  lod->SetEnabled(false);
  far->SetEnabled(false);
  numbers->SetEnabled(false);
  EXPECT_EQ(Drawn(), (Names{"group"}));
}

TEST_F(LODGroupTest, RenderersLeftOutOrOrphanedDrawByTheirOwnFlags) {
  Build(1);
  lod->ForceLOD(1);
  ASSERT_EQ(Drawn(), (Names{"LODObjectOrg", "group"}));

  // Relisting without the far view gives it back its own flag.
  lod->SetLODs({LOD(0.0f, {numbers})});
  EXPECT_EQ(far->GetLODGroup(), nullptr);
  EXPECT_EQ(Drawn(), (Names{"LODObject", "LODObjectOrg", "group"}));

  // A destroyed group no longer hides anything.
  lod->SetLODs({LOD(0.5f, {far}), LOD(0.0f, {numbers})});
  lod->ForceLOD(0);
  ASSERT_EQ(Drawn(), (Names{"LODObject", "group"}));
  scene().DestroyImmediate(lod);
  EXPECT_EQ(numbers->GetLODGroup(), nullptr);
  EXPECT_EQ(Drawn(), (Names{"LODObject", "LODObjectOrg", "group"}));
}
