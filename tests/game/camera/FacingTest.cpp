// The automatic turn toward a cube: the axis views tried first and their order, the tilted
// sweeps and their order, the boundary and escape branches of the search, and its ray budget.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CameraFixture.h"
#include "engine/physics/Physics.h"

using namespace tessera;
using camera_test::CameraFixture;
using camera_test::Near;

namespace {

constexpr glm::vec3 UP{0, 1, 0};
constexpr glm::vec3 DOWN{0, -1, 0};
constexpr glm::vec3 LEFT{-1, 0, 0};
constexpr glm::vec3 RIGHT{1, 0, 0};
constexpr glm::vec3 FORWARD{0, 0, 1};
constexpr glm::vec3 BACK{0, 0, -1};
const glm::vec3 AXES[] = {UP, DOWN, LEFT, RIGHT, FORWARD, BACK};

// Six axis rays and two full sweeps of 36 probes: the most a search may cast, besides the few
// rays that re-cast the found probe and centre the camera.
constexpr uint64_t SEARCH_RAY_BOUND = 6 + 72 + 4;

glm::vec3 Deg(float roll, glm::vec3 v, int axis) {
  glm::vec3 e(0.0f);
  e[axis] = roll;
  return engine::QuatFromEuler(e) * v;
}

class FacingTest : public CameraFixture {
 protected:
  // A flat plate across `axis` (the direction it faces) at `center`, `half` wide each way.
  void Plate(const glm::vec3& center, const glm::vec3& axis, float half) {
    glm::vec3 size(2 * half);
    size[glm::abs(axis.x) > 0.5f ? 0 : (glm::abs(axis.y) > 0.5f ? 1 : 2)] = 0;
    AddBlocker(center, size);
  }

  // A cube at the origin whose six axis rays are all blocked by small plates; in front of its
  // visible face the way out is blocked straight ahead and for tilts below 10 degrees.
  engine::SceneObject* BuriedCube(const glm::vec3& face, float faceBlockerHalf = 0.1f) {
    for (const glm::vec3& d : AXES)
      if (d != face) Plate(0.6f * d, d, 0.15f);
    Plate(face, face, faceBlockerHalf);
    return AddCube(glm::vec3(0.0f), 0, face);
  }

  uint64_t Rays() { return engine->Get<engine::Physics>().RayCount(); }

  std::vector<std::string> events;
  engine::Connection zoomIn = CameraMovement::ZoomIn.Connect([this] { events.push_back("in"); });
  engine::Connection zoomOut = CameraMovement::ZoomOut.Connect([this] { events.push_back("out"); });
};

}  // namespace

TEST_F(FacingTest, AFreeAxisIsTakenInTheOrderUpLeftRightForwardBack) {
  const glm::vec3 order[] = {UP, LEFT, RIGHT, FORWARD, BACK};
  for (size_t free = 0; free < std::size(order); ++free) {
    // Blockers one unit out on every axis tried before the free one.
    std::vector<engine::SceneObject*> made;
    for (size_t b = 0; b < free; ++b) made.push_back(AddBlocker(order[b] + glm::vec3(0.5f, 0.25f, 0), glm::vec3(0.4f)));
    const glm::vec3 at(0.5f, 0.25f, 0);
    engine::SceneObject* cube = AddCube(at, 0, RIGHT);
    cam().ResetTransform();
    events.clear();
    cam().MoveCamera(RIGHT, cube);
    EXPECT_TRUE(Near(camTransform().Forward(), -order[free])) << "free axis " << free;
    EXPECT_TRUE(cam().IsCubeInSight(cube)) << "free axis " << free;
    // Centred on the cube, at the close view, with the numbers shown.
    EXPECT_TRUE(Near(glm::vec3(ScreenOf(at), 0), glm::vec3(ScreenCentre(), 0), 0.5f)) << "free axis " << free;
    EXPECT_FLOAT_EQ(Size(), cam().viewAfterFindCube);
    EXPECT_EQ(events, (std::vector<std::string>{"in"})) << "free axis " << free;
    EXPECT_FALSE(rig.plane->ActiveSelf());
    EXPECT_FALSE(rig.facings->ActiveSelf());
    scene().DestroyImmediate(cube);
    for (auto* o : made) scene().DestroyImmediate(o);
  }
}

TEST_F(FacingTest, AnAxisViewWhileNumbersShowRaisesNothing) {
  engine::SceneObject* cube = AddCube({0, 0.5f, 0}, 0, UP);
  cam().ZoomInCamera();
  events.clear();
  cam().MoveCamera(UP, cube);
  EXPECT_TRUE(Near(camTransform().Forward(), DOWN));
  EXPECT_TRUE(events.empty());
}

TEST_F(FacingTest, TheSweepsTiltInTheRollThenYawPlaneAndSkipTheTiltThatKeepsTheFace) {
  struct Case {
    const char* name;
    glm::vec3 plateHalf;  // of a plate across +x one unit out, seen from the origin
    bool facingsOn;
    float angle;
    glm::vec3 rotateDirection;
    glm::vec3 direction;
    glm::vec3 hitFace;
    uint64_t rays;
  };
  const float s5 = std::sin(glm::radians(5.0f));
  const float c5 = std::cos(glm::radians(5.0f));
  const Case cases[] = {
      {"only straight ahead blocked: the second roll probe, 5 degrees up", {0, 0.05f, 0.05f}, false, 5,
       {0, 1, 0}, {c5, s5, 0}, {0, 0, 0}, 3},
      {"the roll plane blocked: the second yaw probe", {0, 30, 0.05f}, false, 5, {1, 0, 0}, {c5, 0, -s5},
       {0, 0, 0}, 36 + 2 + 1},
      {"everything blocked: no pitch sweep for a face along x", {0, 100, 100}, false, 0, {0, 0, 0},
       Deg(-85, RIGHT, 1), {0, 0, 0}, 72},
      {"a boundary reached: its side, no angle", {0, 0.05f, 0.05f}, true, 0, {0, 1, 0}, {c5, s5, 0},
       {-1, 0, 0}, 3},
  };
  for (const Case& c : cases) {
    engine::SceneObject* plate = AddBlocker(RIGHT, glm::vec3(0, 2 * c.plateHalf.y, 2 * c.plateHalf.z));
    rig.facings->SetActive(c.facingsOn);
    glm::vec3 rotateDirection(9.0f);
    glm::vec3 hitFace(9.0f);
    glm::vec3 direction(9.0f);
    const uint64_t before = Rays();
    const float angle = cam().FindAngle(RIGHT, glm::vec3(0.0f), rotateDirection, hitFace, direction);
    EXPECT_EQ(Rays() - before, c.rays) << c.name;
    EXPECT_NEAR(angle, c.angle, 1e-4f) << c.name;
    EXPECT_TRUE(Near(rotateDirection, c.rotateDirection, 1e-6f)) << c.name;
    EXPECT_TRUE(Near(direction, c.direction, 1e-5f)) << c.name;
    EXPECT_TRUE(Near(hitFace, c.hitFace, 1e-5f)) << c.name;
    rig.facings->SetActive(false);
    scene().DestroyImmediate(plate);
  }
}

TEST_F(FacingTest, FindAngleWithoutAStepSweepsNothing) {
  AddBlocker(RIGHT, {0, 1, 1});
  cam().angleRotate = 0;
  glm::vec3 rotateDirection, hitFace, direction;
  const uint64_t before = Rays();
  EXPECT_EQ(cam().FindAngle(RIGHT, glm::vec3(0.0f), rotateDirection, hitFace, direction), 0);
  EXPECT_EQ(Rays(), before);
  EXPECT_TRUE(Near(direction, RIGHT, 0));
}

namespace {

struct SearchCase {
  const char* name;
  glm::vec3 face;
  bool facings;
  float faceBlockerHalf;
  glm::vec3 lookBackAlong;  // the camera ends looking along minus this
};

class MoveCameraTest : public FacingTest, public testing::WithParamInterface<SearchCase> {};

}  // namespace

TEST_P(MoveCameraTest, ABuriedCubeIsShownAlongTheFirstClearTilt) {
  const SearchCase& c = GetParam();
  if (!c.facings) cam().facings = nullptr;
  engine::SceneObject* cube = BuriedCube(c.face, c.faceBlockerHalf);
  cam().ZoomOutCamera();
  events.clear();
  const uint64_t before = Rays();
  cam().MoveCamera(c.face, cube);
  if (c.faceBlockerHalf < 1) {
    EXPECT_LE(Rays() - before, SEARCH_RAY_BOUND) << "the sweeps find it before the ring of views";
  }

  EXPECT_TRUE(Near(camTransform().Forward(), -c.lookBackAlong, 1e-4f));
  // Centred, close enough to read, and the first thing a ray from the camera meets.
  EXPECT_TRUE(Near(glm::vec3(ScreenOf(glm::vec3(0.0f)), 0), glm::vec3(ScreenCentre(), 0), 0.5f));
  EXPECT_FLOAT_EQ(Size(), cam().viewAfterFindCube);
  EXPECT_EQ(events, (std::vector<std::string>{"in"}));
  EXPECT_TRUE(cam().IsCubeInSight(cube));
  EXPECT_FALSE(rig.plane->ActiveSelf());
  EXPECT_FALSE(rig.facings->ActiveSelf());

  // A later drag carries on from the view shown.
  const glm::vec3 forward = camTransform().Forward();
  cam().Rotate(cam().Rig(), cam().Pivot(), 0, 0);
  EXPECT_TRUE(Near(camTransform().Forward(), forward, 1e-4f));
}

namespace {
const float C10 = std::cos(glm::radians(10.0f));
const float S10 = std::sin(glm::radians(10.0f));
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveCameraTest,
    testing::Values(
        // The boundary walls play no part: a view is good when the cube shows, not when a wall is met.
        SearchCase{"WithBoundaries", RIGHT, true, 0.1f, {C10, S10, 0}},
        SearchCase{"FromTheTopWithBoundaries", UP, true, 0.1f, {-S10, C10, 0}},
        SearchCase{"Escape", RIGHT, false, 0.1f, {C10, S10, 0}},
        SearchCase{"EscapeFromTheTop", UP, false, 0.1f, {-S10, C10, 0}},
        SearchCase{"EscapeForward", FORWARD, false, 0.1f, engine::QuatFromEuler({0, 10, 0}) * FORWARD},
        // The face is walled off on its whole side: a view from another side that shows the cube.
        SearchCase{"FaceWalledOff", RIGHT, false, 100, engine::QuatFromEuler({35, 0, 0}) * BACK}),
    [](const testing::TestParamInfo<SearchCase>& p) { return std::string(p.param.name); });

TEST_F(FacingTest, ACubeNothingShowsIsShownByItsFaceStraightOn) {
  for (const glm::vec3& d : AXES) Plate(0.15f * d, d, 5);  // a closed box hugging it: no hollow to look from
  engine::SceneObject* cube = AddCube(glm::vec3(0.0f), 0, RIGHT);
  cam().MoveCamera(RIGHT, cube);
  EXPECT_TRUE(Near(camTransform().Forward(), LEFT, 1e-4f));
  EXPECT_TRUE(Near(glm::vec3(ScreenOf(glm::vec3(0.0f)), 0), glm::vec3(ScreenCentre(), 0), 0.5f));
  EXPECT_FALSE(cam().IsCubeInSight(cube));
}

namespace {

// A model on a ground plate: the plate is the last child of the model root, at y = 0.
class PlateFacingTest : public FacingTest {
 protected:
  PlateFacingTest() {
    auto* plate = scene().CreateObject("GroundPlate", model);
    plate->AddComponent<engine::MeshFilter>(tessera::CubeTemplate::PlateMesh());
    plate->AddComponent<engine::MeshRenderer>();
  }
};

}  // namespace

TEST_F(PlateFacingTest, TheViewStaysAboveThePlateUnlessOnlyBelowShowsTheCube) {
  const glm::vec3 at(0, 0.125f, 0);
  // A box over the cube, open only underneath, reaching just below the plate.
  std::vector<engine::SceneObject*> box = {AddBlocker({0, 0.5f, 0}, {0.6f, 0, 0.6f})};
  for (const glm::vec3& side : {LEFT, RIGHT, FORWARD, BACK})
    box.push_back(AddBlocker(0.3f * side + glm::vec3(0, 0.225f, 0), glm::abs(glm::vec3(side.z, 0, side.x)) * 0.6f + glm::vec3(0, 0.55f, 0)));
  engine::SceneObject* cube = AddCube(at, 0, DOWN);
  cam().MoveCamera(DOWN, cube);
  EXPECT_GT(camTransform().Forward().y, 0.9f) << "only from below";
  EXPECT_LT(camTransform().Position().y, 0.0f);
  EXPECT_TRUE(cam().IsCubeInSight(cube));

  // With one wall gone, a view from that side, above the plate, even though below is still open.
  scene().DestroyImmediate(box[1]);
  cam().MoveCamera(DOWN, cube);
  EXPECT_GT(camTransform().Position().y, 0.0f) << "above the plate";
  EXPECT_TRUE(cam().IsCubeInSight(cube));
}

TEST_F(PlateFacingTest, TheCameraGlidesToTheHintEasedAndNeverDipsBelowThePlate) {
  engine::SceneObject* cube = AddCube({0.5f, 0.125f, 0.5f}, 0, RIGHT);
  AddBlocker({0.5f, 0.5f, 0.5f}, {0.2f, 0, 0.2f});  // not from straight above
  cam().ResetTransform();
  const glm::vec3 startForward = camTransform().Forward();
  const float startSize = Size();
  cam().MoveCamera(RIGHT, cube);
  const glm::vec3 endForward = camTransform().Forward();
  const glm::vec3 endPosition = camTransform().Position();
  const float endSize = Size();
  ASSERT_TRUE(cam().Gliding());

  // The frame of the press still shows the view the player had.
  Step();
  EXPECT_GT(glm::dot(camTransform().Forward(), startForward), 0.999f);
  EXPECT_NEAR(Size(), startSize, 0.05f);
  float previousStep = 0;
  glm::vec3 previous = camTransform().Forward();
  int frames = 0;
  bool eased = false;
  while (cam().Gliding() && frames < 60) {
    Step();
    ++frames;
    EXPECT_GT(camTransform().Position().y, 0.0f) << "frame " << frames;
    const float step = glm::distance(camTransform().Forward(), previous);
    if (frames > 1 && step > previousStep) eased = true;  // it speeds up after the start
    previous = camTransform().Forward();
    previousStep = step;
  }
  EXPECT_NEAR(frames, 15, 1) << "about half a second";
  EXPECT_TRUE(eased);
  EXPECT_TRUE(Near(camTransform().Forward(), endForward, 1e-5f));
  EXPECT_TRUE(Near(camTransform().Position(), endPosition, 1e-4f));
  EXPECT_FLOAT_EQ(Size(), endSize);
  EXPECT_TRUE(cam().IsCubeInSight(cube));
}

TEST_F(FacingTest, ACubeSeenOnlyFromAHollowIsShownWithWhatLiesBetweenCutAway) {
  // A closed box around the cube with room inside: no view from outside reaches it.
  for (const glm::vec3& d : AXES) Plate(0.6f * d, d, 5);
  engine::SceneObject* cube = AddCube(glm::vec3(0.0f), 0, RIGHT);
  cam().MoveCamera(RIGHT, cube);
  EXPECT_TRUE(cam().IsCubeInSight(cube));
  const float depth = glm::dot(-camTransform().Position(), camTransform().Forward());
  EXPECT_LT(depth - view().NearClipPlane(), 0.6f) << "the near plane lies inside the box";
  EXPECT_GT(depth - view().NearClipPlane(), CUBE_SIZE * 0.5f) << "in front of the cube";
  // The player's next turn puts the camera back on the rig, outside.
  input.DragPath(0, {100, 1100}, {300, 1100}, 5).Release(0).Hold(1);
  EXPECT_NEAR(camTransform().LocalPosition().z, 0.0f, 1e-6f);
}

TEST_F(PlateFacingTest, ATouchDuringTheGlideLeavesTheCameraWhereItIs) {
  engine::SceneObject* cube = AddCube({0.5f, 0.125f, 0.5f}, 0, RIGHT);
  cam().MoveCamera(RIGHT, cube);
  Step(5);
  input.Press(0, {100, 1100});
  const glm::vec3 forward = camTransform().Forward();
  EXPECT_FALSE(cam().Gliding());
  input.Hold(10);
  EXPECT_TRUE(Near(camTransform().Forward(), forward, 1e-6f));
  input.Release(0);
}

TEST_F(FacingTest, TheRigHelperFitsTheWallsAroundAModel) {
  AddCube({-1, 0, 0});
  AddCube({1, 2, 0.5f});
  ASSERT_TRUE(FitFacingsToModel(rig.facings, model, 0.5f));
  engine::Bounds b;
  ASSERT_TRUE(ModelColliderBounds(model, b));
  EXPECT_TRUE(Near(b.Min(), {-1.125f, -0.125f, -0.125f}, 1e-5f));
  EXPECT_TRUE(Near(b.Max(), {1.125f, 2.125f, 0.625f}, 1e-5f));
  ASSERT_EQ(rig.facings->ChildCount(), 6u);
  rig.facings->SetActive(true);
  // Probes from inside reach a wall tagged "Face" half a unit beyond the model on every side.
  for (const glm::vec3& d : AXES) {
    engine::RaycastHit hit;
    ASSERT_TRUE(engine->Get<engine::Physics>().Raycast(engine::Ray({0, 1, 0.25f}, d), hit));
    EXPECT_TRUE(hit.object->CompareTag(CameraMovement::FACE_TAG));
    EXPECT_TRUE(Near(hit.normal, -d, 1e-6f));
    const glm::vec3 wall = glm::mix(b.Min() - 0.5f, b.Max() + 0.5f, (d + 1.0f) * 0.5f);
    EXPECT_NEAR(glm::dot(hit.point, glm::abs(d)), glm::dot(wall, glm::abs(d)), 1e-4f);
  }
  EXPECT_FALSE(FitFacingsToModel(rig.facings, scene().CreateObject("Empty"), 0.5f));
  EXPECT_EQ(rig.camera->GetChild(0), rig.plane);
}
