// The player camera: where the chase view settles, the look-left/right/back rules, cycling through the
// vehicle's camera mounts, the first-person look-around with its auto-snap, and the angle clamp.
#include "camera/player_camera.h"

#include <gtest/gtest.h>

#include <string>

#include "camera/child_camera_position.h"
#include "platform/core/mathf.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_test_support.h"
#include "platform/scene/transform.h"

namespace nl {
namespace {

using Mode = PlayerCamera::CameraMode;

// Compares axis by axis, so a failure names the component that is off.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance,
                const std::string& what = {}) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Heading in degrees. Angles that differ by a full turn mean the same heading, so compare through
// DeltaAngle where the result may wrap.
float Yaw(const Transform* t) {
    return t->eulerAngles().y;
}

class PlayerCameraTest : public scenetest::SceneTest {
  protected:
    // The player's racer: a floating box (no gravity, no drag) tagged "Player", so it keeps whatever
    // velocity a test gives it.
    GameObject* MakeRacer(const Vector3& at, float yaw) {
        GameObject* racer = GameObject::Create("CAR_1");
        racer->tag = "Player";
        racer->transform()->SetPosition(at);
        racer->transform()->SetEulerAngles(Vector3(0, yaw, 0));
        racer->AddComponent<BoxCollider>();
        // body_ refers to the racer made last, and Drive uses it whichever racer it is given. A
        // test with two racers could only drive the second.
        body_ = racer->AddComponent<Rigidbody>();
        body_->SetUseGravity(false);
        body_->SetAngularDrag(0);
        return racer;
    }

    // A mount under `parent` at a local pose.
    Transform* AddMount(GameObject* parent, const std::string& name, Mode mode, const Vector3& local,
                        const Vector3& localEuler = Vector3::zero) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        go->transform()->SetLocalPosition(local);
        go->transform()->SetLocalEulerAngles(localEuler);
        go->AddComponent<ChildCameraPosition>()->mode = mode;
        return go->transform();
    }

    // The camera is given no racer: it looks for the tagged one itself while frames run, so a test
    // has to run a frame before reading the target or the mounts.
    PlayerCamera* MakeCamera() {
        GameObject* go = GameObject::Create("Player Camera");
        go->AddComponent<Camera>();
        return go->AddComponent<PlayerCamera>();
    }

    // Velocity in the racer's own frame (z forward).
    void Drive(GameObject* racer, const Vector3& local) {
        // The body takes a world velocity, so the local one is turned by the racer's rotation
        // first. At yaw 90, (0, 0, 20) becomes about (20, 0, 0).
        body_->SetVelocity(racer->transform()->TransformDirection(local));
    }

    Rigidbody* body_ = nullptr;
};

// Settled distance is 5 plus 0.05 for each m/s: at 20 m/s that is 5 + 1 = 6, or 5 again with the
// velocity option off.
TEST_F(PlayerCameraTest, TheChaseViewSettlesBehindTheRacerAtItsHeightLookingAtIt) {
    struct Case {
        const char* what;
        float speed;  // m/s along the racer's forward axis
        bool distanceBasedOnVelocity;
        float settledDistance;
    };
    const Case cases[] = {
        {"standing", 0, true, 5},
        {"speed pushes the camera back", 20, true, 5 + 20 * 0.05f},
        {"unless switched off", 20, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs an empty scene, or the racer from the row before would still carry the
        // "Player" tag and could be taken as the target.
        ResetEngine();
        GameObject* racer = MakeRacer({10, 2, -5}, 30);
        PlayerCamera* camera = MakeCamera();
        camera->distanceBasedOnVelocity = c.distanceBasedOnVelocity;
        Drive(racer, {0, 0, c.speed});

        Frame();
        ASSERT_EQ(camera->target.get(), racer->transform());
        EXPECT_EQ(camera->rigid.get(), body_);
        // From 0 towards the goal by distanceZoomSpeed × frame time = 0.1 of the way per frame.
        EXPECT_NEAR(camera->currentDistance, 0.1f * (5 + (c.distanceBasedOnVelocity ? c.speed * 0.05f : 0)),
                    1e-4f)
            << "the camera starts at the racer and pulls back";
        // Standing, the first frame gives 0.1 × 5 = 0.5 and the second adds a tenth of the
        // remaining 4.5, making 0.95. The steps shrink as the goal nears.
        const float first = camera->currentDistance;
        Frame();
        EXPECT_GT(camera->currentDistance, first);

        // At 20 m/s the racer covers 160 m in these 8 seconds, so both positions are read
        // afterwards and the camera must have settled relative to a moving target.
        Simulate(8);
        const Vector3 racerAt = racer->transform()->position();
        const Vector3 cameraAt = camera->transform()->position();
        // The distance is measured level with the ground and the height of 1.5 is added
        // separately, so the straight line to the racer is a little longer: about 5.2 for a
        // distance of 5.
        Vector3 behind = racer->transform()->forward() * -c.settledDistance;
        ExpectNear(cameraAt, Vector3(racerAt.x + behind.x, racerAt.y + 1.5f, racerAt.z + behind.z), 0.02f);
        // The camera aims 0.5 above the racer's origin, not at the origin. From 1.5 up and 5
        // behind, that is about 11 degrees downwards.
        const Vector3 lookAt = racerAt + Vector3(0, 0.5f, 0);
        EXPECT_NEAR(Vector3::Angle(camera->transform()->forward(), lookAt - cameraAt), 0, 0.1f);
        EXPECT_NEAR(camera->currentDistance, c.settledDistance, 0.01f);
    }
}

TEST_F(PlayerCameraTest, LookRequestsFollowTheButtonsAndReversingLooksBack) {
    struct Case {
        const char* what;
        bool left, right, back;
        float forwardSpeed;  // m/s in the racer's frame; negative is reversing
        bool lookLeft, lookRight, lookBack;
        float yawFromRacer;  // where the camera settles, degrees from the racer's heading
    };
    // The reversing limit is 2 m/s and includes 2 itself: -2 looks back, -1.9 does not. Holding
    // both sides leaves the left and right flags set and adds the back flag, which decides the
    // final angle.
    const Case cases[] = {
        {"nothing held", false, false, false, 0, false, false, false, 0},
        {"look left", true, false, false, 0, true, false, false, -90},
        {"look right", false, true, false, 0, false, true, false, 90},
        {"both sides look back", true, true, false, 0, true, true, true, 180},
        {"look back", false, false, true, 0, false, false, true, 180},
        {"reversing at 2 m/s", false, false, false, -2, false, false, true, 180},
        {"reversing faster", false, false, false, -6, false, false, true, 180},
        {"creeping backwards", false, false, false, -1.9f, false, false, false, 0},
        {"driving forwards", false, false, false, 10, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetEngine();
        GameObject* racer = MakeRacer({0, 0, 0}, 0);
        PlayerCamera* camera = MakeCamera();
        Drive(racer, {0, 0, c.forwardSpeed});
        // ApplyCameraInput judges reversing by the velocity stored in this frame, so the frame
        // must come after Drive and before the input call.
        Frame();  // the chase view measures the racer's velocity in its own frame
        EXPECT_NEAR(camera->velocityDir.z, c.forwardSpeed, 1e-5f);

        camera->ApplyCameraInput(false, c.left, c.right, c.back, 0, 0);
        EXPECT_EQ(camera->lookLeft, c.lookLeft);
        EXPECT_EQ(camera->lookRight, c.lookRight);
        EXPECT_EQ(camera->lookBack, c.lookBack);

        Simulate(8);
        // DeltaAngle takes the shortest way round, so a wanted -90 matches a camera yaw reported
        // as 270.
        EXPECT_NEAR(Mathf::DeltaAngle(Yaw(racer->transform()) + c.yawFromRacer, Yaw(camera->transform())), 0,
                    0.1f);
        if (c.yawFromRacer == 180) {
            // Facing the racer's front from ahead of it.
            const Vector3 offset = camera->transform()->position() - racer->transform()->position();
            // The offset along the racer's forward axis must be positive, so the camera is in
            // front. Only a lower bound is checked because the distance can also grow with speed.
            EXPECT_GT(Vector3::Dot(offset, racer->transform()->forward()), 4.9f);
        }
    }
}

TEST_F(PlayerCameraTest, ReleasingTheLookButtonsAimsAtTheRacersHeadingAgainInTheNextFrame) {
    GameObject* racer = MakeRacer({0, 0, 0}, 30);
    PlayerCamera* camera = MakeCamera();
    Frame();
    // A single call is enough for the whole second that follows: the request is kept until the
    // next call replaces it. With the racer at 30 degrees, the wanted angle becomes -60.
    camera->ApplyCameraInput(false, true, false, false, 0, 0);
    Simulate(1);
    EXPECT_NEAR(camera->wantedRotationAngle, Yaw(racer->transform()) - 90, 1e-3f);

    camera->ApplyCameraInput(false, false, false, false, 0, 0);
    Frame();
    // This is the angle aimed for, not the eased angle of the camera, so it is right after one
    // frame although the view is still turning.
    EXPECT_NEAR(camera->wantedRotationAngle, Yaw(racer->transform()), 1e-3f);
}

TEST_F(PlayerCameraTest, SwitchingCyclesChaseThroughTheMountsAndBack) {
    GameObject* racer = MakeRacer({5, 0, 5}, 90);
    Transform* bonnet = AddMount(racer, "Bonnet", Mode::Fixed, {0, 1, 1.5f});
    Transform* hidden = AddMount(racer, "Hidden", Mode::Fixed, {0, 3, 0});
    // Switched off before the first frame, because the mounts are collected then and not read
    // again.
    hidden->gameObject()->SetActive(false);
    // Cabin is not a mount, only a parent, and it is added before Roof. Walking the tree depth
    // first gives Bonnet, Cockpit, Roof; going level by level would put Roof before Cockpit.
    GameObject* cabin = GameObject::Create("Cabin");
    cabin->transform()->SetParent(racer->transform(), false);
    Transform* cockpit = AddMount(cabin, "Cockpit", Mode::FirstPerson, {0.3f, 1.1f, 0}, {5, 0, 0});
    Transform* roof = AddMount(racer, "Roof", Mode::Chase, {0, 2, -1});
    PlayerCamera* camera = MakeCamera();
    Frame();

    // Active mounts only, in hierarchy order, nested ones included.
    ASSERT_EQ(camera->fixedCamPosition.size(), 3u);
    EXPECT_EQ(camera->fixedCamPosition[0].get(), bonnet);
    EXPECT_EQ(camera->fixedCamPosition[1].get(), cockpit);
    EXPECT_EQ(camera->fixedCamPosition[2].get(), roof);

    struct Step {
        int index;
        Mode mode;
        Transform* sitsOn;  // none: the chase view
    };
    // From -1 the index runs 0, 1, 2 over the three mounts, then wraps to -1 for the chase view,
    // and the fifth press starts the round again.
    const Step steps[] = {
        {0, Mode::Fixed, bonnet},   {1, Mode::FirstPerson, cockpit},
        {2, Mode::Fixed, roof},  // a mount marked Chase is a fixed view
        {-1, Mode::Chase, nullptr}, {0, Mode::Fixed, bonnet},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.index);
        // The switch takes effect inside this call, so index and mode are checked at once; the
        // camera itself moves to the mount in the next frame.
        camera->ApplyCameraInput(true, false, false, false, 0, 0);
        EXPECT_EQ(camera->index, s.index);
        EXPECT_EQ(camera->cameraMode, s.mode);
        Frame();
        if (s.sitsOn) {
            ExpectNear(camera->transform()->position(), s.sitsOn->position(), 1e-4f);
            EXPECT_NEAR(Quaternion::Angle(camera->transform()->rotation(), s.sitsOn->rotation()), 0, 0.05f);
        } else {
            // The settled chase view is at least 5 away, so being within 3 after one frame means
            // the camera is still pulling out from near the racer.
            EXPECT_NEAR(Vector3::Distance(camera->transform()->position(), racer->transform()->position()), 0,
                        3)
                << "back behind the racer, starting from its heading";
            EXPECT_NEAR(Mathf::DeltaAngle(camera->currentRotationAngle, Yaw(racer->transform())), 0, 5);
        }
    }
}

TEST_F(PlayerCameraTest, WithoutMountsTheSwitchStaysOnTheChaseView) {
    GameObject* racer = MakeRacer({0, 0, 0}, 45);
    PlayerCamera* camera = MakeCamera();
    Frame();
    ASSERT_TRUE(camera->fixedCamPosition.empty());
    // Set away from the racer's 45 degrees so the switch has something to correct. No frame
    // follows, so SwitchCameras itself must take over the heading.
    camera->currentRotationAngle = 0;
    camera->SwitchCameras();
    EXPECT_EQ(camera->cameraMode, Mode::Chase);
    EXPECT_EQ(camera->index, -1);
    EXPECT_NEAR(camera->currentRotationAngle, Yaw(racer->transform()), 1e-3f);
}

TEST_F(PlayerCameraTest, TheTargetIsTakenOnceAPlayerExistsAndTheCameraWaitsUntilThen) {
    PlayerCamera* camera = MakeCamera();
    camera->transform()->SetPosition({1, 2, 3});
    // The search for a player is repeated while there is no target, which is why a racer made
    // after these frames is still picked up in the next one.
    Simulate(0.2f);
    EXPECT_FALSE(camera->target);
    EXPECT_EQ(camera->transform()->position(), Vector3(1, 2, 3)) << "no target: the camera does not move";
    EXPECT_EQ(camera->GetComponent<Camera>()->depth, -1);

    GameObject* racer = MakeRacer({0, 0, 20}, 0);
    AddMount(racer, "Bonnet", Mode::Fixed, {0, 1, 1});
    Frame();
    EXPECT_EQ(camera->target.get(), racer->transform());
    EXPECT_EQ(camera->fixedCamPosition.size(), 1u);
    // Added after the target was taken, so this mount never enters the list. Mounts have to be in
    // place before the camera first sees the racer.
    AddMount(racer, "Late", Mode::Fixed, {0, 1, 2});
    Simulate(0.2f);
    EXPECT_EQ(camera->fixedCamPosition.size(), 1u) << "the mounts are read once";
}

TEST_F(PlayerCameraTest, FirstPersonLooksAroundWithinLimitsAndSnapsBackAfterASecondIdle) {
    GameObject* racer = MakeRacer({0, 0, 0}, 0);
    Transform* cockpit = AddMount(racer, "Cockpit", Mode::FirstPerson, {0, 1, 0});
    PlayerCamera* camera = MakeCamera();
    Frame();
    // The only mount is a first-person one, so one switch from the chase view reaches it.
    camera->SwitchCameras();
    ASSERT_EQ(camera->cameraMode, Mode::FirstPerson);

    // 100 degrees per second per unit of axis; the pitch goes against the axis.
    camera->ApplyCameraInput(false, false, false, false, 1, 0.5f);
    // Holding the input for 0.2 s gives 1 × 100 × 0.2 = 20 degrees of yaw and -(0.5 × 100 × 0.2) =
    // -10 of pitch. The look is applied on top of the mount's rotation, so it turns with the
    // vehicle.
    Simulate(0.2f);
    EXPECT_NEAR(camera->x, 20, 1e-3f);
    EXPECT_NEAR(camera->y, -10, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(camera->transform()->rotation(),
                                  cockpit->rotation() * Quaternion::Euler(-10, 20, 0)),
                0, 0.05f);
    // Another second would bring the angles to 120 and -60, well past both limits, so they must
    // stop at exactly 60 and -20.
    Simulate(1);
    EXPECT_EQ(camera->x, 60) << "yaw limit";
    EXPECT_EQ(camera->y, -20) << "pitch limit";

    camera->ApplyCameraInput(false, false, false, false, 0, 0);
    // Idle time reaches 0.96 s here and 1.06 s after the next step, one on each side of the
    // one-second wait, with room for the length of a frame.
    Simulate(0.96f);
    EXPECT_EQ(camera->x, 60) << "held for the first second";
    Simulate(0.1f);
    EXPECT_LT(camera->x, 60);
    EXPECT_GT(camera->y, -20);
    const float easing = camera->x;

    // The tiny value is on the pitch axis only, so it restarts the wait without touching the yaw.
    // That allows the exact comparison with the value saved above after 0.9 idle seconds.
    camera->ApplyCameraInput(false, false, false, false, 0, -0.01f);  // any look input restarts the wait
    Frame();
    EXPECT_EQ(camera->autoSnapTimer, 0);
    camera->ApplyCameraInput(false, false, false, false, 0, 0);
    Simulate(0.9f);
    EXPECT_EQ(camera->x, easing);
    Simulate(4);
    EXPECT_NEAR(camera->x, 0, 0.5f);
    EXPECT_NEAR(camera->y, 0, 0.5f);

    // Switched off, idle look input leaves the view where it is.
    camera->autoSnapRotation = false;
    camera->x = 30;
    // Two idle seconds are well past the wait, so only the cleared flag can be holding the angle.
    Simulate(2);
    EXPECT_EQ(camera->x, 30);
}

// ClampAngle is static and needs no scene, so this is a plain test without the fixture.
TEST(PlayerCameraClampAngle, WrapsOneTurnThenClamps) {
    struct Case {
        float angle, min, max, expected;
    };
    // An angle beyond a full turn is brought back by 360 once: -370 becomes -10, and -725 becomes
    // -365, not -5. Exactly 360 or -360 is left alone, which the wide ±400 limits make visible.
    // Clamping comes after the wrap, and a value equal to a limit is kept.
    const Case cases[] = {
        {45, -60, 60, 45},       {100, -60, 60, 60}, {-100, -60, 60, -60},    {-370, -60, 60, -10},
        {370, -60, 60, 10},      {361, -60, 60, 1},  {-360, -400, 400, -360}, {360, -400, 400, 360},
        {-725, -400, 400, -365}, {30, -20, 30, 30},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PlayerCamera::ClampAngle(c.angle, c.min, c.max), c.expected)
            << c.angle << " in [" << c.min << ", " << c.max << "]";
}

}  // namespace
}  // namespace nl
