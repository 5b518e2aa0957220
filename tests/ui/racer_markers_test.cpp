// The markers racers carry in the world: name tags over opponents (who shows one, what it reads), the
// pointers high above every racer, the arrow to the next waypoint, and the race spawning that puts tags
// and pointers on their racers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/mathf.h"
#include "platform/core/time.h"
#include "platform/render/gl_test_support.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/resources.h"
#include "race/race_fixture.h"
#include "ui/race_ui_test_support.h"
#include "ui/racer_name.h"
#include "ui/racer_pointer.h"
#include "ui/text_alpha.h"
#include "ui/waypoint_arrow.h"

namespace nl {
namespace {

// ---- name tags ----

class RacerNameTest : public racetest::RaceUiTest {
  protected:
    // The base SetUp has to run first because it creates `race`. The race manager is switched off
    // and never moves its own state on, so Racing is written by hand.
    void SetUp() override {
        RaceUiTest::SetUp();
        player = AddRacer("You", true);
        race->_raceState = RaceManager::RaceState::Racing;
    }

    // An opponent whose tag hangs `ahead` metres in front of the player (the player stands at the origin
    // facing +z), `side` metres to the right, with the given standing.
    RacerName* Opponent(const std::string& name, int rank, float ahead, float side = 0,
                        RacerName::DisplayMode mode = RacerName::DisplayMode::AlwaysDisplay) {
        Statistics* racer = AddRacer(name);
        racer->rank = rank;
        // A throwaway tag, made only to read the default offset. Subtracting that offset puts the
        // tag, not the racer, at the requested spot: with `ahead` 30 the racer stands at (0, -1.5,
        // 29.5) and its tag at exactly (0, 0, 30).
        const RacerName probe;
        racer->transform()->SetPosition(Vector3(side, 0, ahead) - probe.positionOffset);
        GameObject* tagObject = GameObject::Create("RacerName");
        auto* tag = tagObject->AddComponent<RacerName>();
        tag->displayMode = mode;
        tag->racerPosition = TagText(tagObject, "Position");
        tag->racerName = TagText(tagObject, "Name");
        tag->racerDistance = TagText(tagObject, "Distance");
        tag->target = racer->transform();
        // Comes after the target is set, since it hangs the tag on that racer and reads its
        // statistics. It also looks up the player, who must therefore exist before an opponent is
        // made.
        tag->Initialize();
        return tag;
    }
    // The text keeps its local pose under the tag, so it moves and turns with it.
    static TextMesh* TagText(GameObject* tag, const std::string& name) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(tag->transform(), false);
        go->SetActive(false);  // as the template has them: nothing shows before the first check
        return go->AddComponent<TextMesh>();
    }
    // True only when every text is active, so one hidden text makes the whole tag count as hidden.
    // The child count keeps a tag without texts from passing as shown.
    static bool Shown(const RacerName* tag) {
        for (Transform* child : tag->transform()->children())
            if (!child->gameObject()->activeSelf()) return false;
        return tag->transform()->childCount() > 0;
    }

    // Made afresh for each test and left at the origin with no rotation, so a position's z is the
    // distance ahead and its x the distance to the right.
    Statistics* player = nullptr;
};

TEST_F(RacerNameTest, InitializeHangsTheTagOnItsRacerAndFindsThePlayer) {
    Statistics* racer = AddRacer("Rival");
    // The heading of 40 degrees tells two things apart: the tag must take over the yaw, while its
    // offset must stay along the world axes. (5, 1, 7) plus (0, 1.5, 0.5) gives (5, 2.5, 7.5); an
    // offset turned with the racer would also shift x.
    racer->transform()->SetPositionAndRotation({5, 1, 7}, Quaternion::Euler(0, 40, 0));
    GameObject* tagObject = GameObject::Create("RacerName");
    tagObject->transform()->SetRotation(Quaternion::Euler(15, 0, 0));  // the template's own tilt
    auto* tag = tagObject->AddComponent<RacerName>();
    tag->target = racer->transform();
    tag->Initialize();
    EXPECT_EQ(tagObject->transform()->parent(), racer->transform());
    EXPECT_TRUE(ApproxEqual(tagObject->transform()->position(), Vector3(5, 2.5f, 7.5f)));
    const Vector3 e = tagObject->transform()->eulerAngles();
    // The pitch comes from the tag's own tilt and the yaw from the racer.
    EXPECT_NEAR(e.x, 15, 1e-3f);
    EXPECT_NEAR(e.y, 40, 1e-3f);
    EXPECT_EQ(tag->target_stats.get(), racer);
    EXPECT_EQ(tag->player.get(), player->gameObject());

    // No frame runs between the move and the check, so the tag can only have followed through its
    // parent.
    racer->transform()->SetPosition({-20, 0, 3});
    EXPECT_TRUE(ApproxEqual(tagObject->transform()->position(), Vector3(-20, 1.5f, 3.5f)))
        << "it rides along";
}

TEST_F(RacerNameTest, ShowsOnlyNearRacersThatThePlayerHasNotPassed) {
    struct Case {
        const char* what;
        float ahead, side;
        bool shown;
    };
    // The limit of 30 m is inclusive. The passed racer is only 5 m away, so being behind is what
    // hides it. The last one is 1 m ahead and 10 m aside, about 10.05 m away: however far to the
    // side, it still counts as ahead.
    const std::vector<Case> cases = {
        {"20 m ahead", 20, 0, true},
        {"exactly 30 m away", 30, 0, true},
        {"31 m away", 31, 0, false},
        {"already passed", -5, 0, false},
        {"just ahead, off to the side", 1, 10, true},
    };
    for (const Case& c : cases) {
        RacerName* tag = Opponent(std::string("Rival ") + c.what, 2, c.ahead, c.side);
        Frame();
        EXPECT_EQ(Shown(tag), c.shown) << c.what;
        // The tag hangs under its racer and goes with it, so the next case starts without
        // leftovers from this one.
        Destroy(tag->target->gameObject());
        Frame();
    }
}

TEST_F(RacerNameTest, OnlyTheRacerDirectlyAheadInTheStandingsShowsItsTag) {
    // Third place makes rank 2 the one directly ahead. All three opponents are in front and within
    // about 10.5 m, so neither range nor side can explain a hidden tag; only the standings can.
    player->rank = 3;
    RacerName* leader = Opponent("Leader", 1, 10, -3, RacerName::DisplayMode::OnlyRankAhead);
    RacerName* second = Opponent("Second", 2, 10, 3, RacerName::DisplayMode::OnlyRankAhead);
    RacerName* fourth = Opponent("Fourth", 4, 10, 0, RacerName::DisplayMode::OnlyRankAhead);
    Frame();
    EXPECT_FALSE(Shown(leader));
    EXPECT_TRUE(Shown(second));
    EXPECT_FALSE(Shown(fourth));
    EXPECT_EQ(second->racerPosition->text, "2");
    EXPECT_EQ(second->racerName->text, "Second");
    EXPECT_EQ(leader->racerName->text, "") << "a hidden tag is not written";

    // Moves the racer, with the tag 0.5 m further on at z 40.5, beyond the 30 m limit. The rank
    // still fits, so distance alone hides it.
    second->target->SetPosition({0, 0, 40});
    Frame();
    EXPECT_FALSE(Shown(second)) << "out of range";
    // The tag is now at z -7.5, well within range again, so what hides it this time is being
    // behind.
    second->target->SetPosition({0, 0, -8});
    Frame();
    EXPECT_FALSE(Shown(second)) << "behind the player";
}

TEST_F(RacerNameTest, TheDistanceReadsWholeMetresCutTowardsZero) {
    // 12.9 separates cutting from rounding, which would read 13M.
    RacerName* tag = Opponent("Rival", 2, 12.9f);
    Frame();
    EXPECT_EQ(tag->racerDistance->text, "12M");
    // The distance is measured to the tag, not to the racer: the racer stands at (0, -1.5, 12.4),
    // about 12.49 m away, which the text alone could not tell apart because it would also read
    // 12M.
    EXPECT_NEAR(tag->GetDistanceFromPlayer(), 12.9f, 1e-4f);
}

TEST_F(RacerNameTest, PausingHidesTheTagsWhileABlinkingTextKeepsBlinking) {
    RacerName* tag = Opponent("Rival", 2, 10);
    Text* paused = MakeText("PausedLabel");
    paused->text = "PAUSED";
    paused->gameObject()->AddComponent<TextAlpha>();
    Frame();
    // The tag must be up before the pause, otherwise the checks below would pass for a tag that
    // never showed. The racer stays 10 m ahead throughout, so only the pause can hide it.
    ASSERT_TRUE(Shown(tag));

    race->_raceState = RaceManager::RaceState::Paused;
    // With game time stopped, anything that still changes must be running on real time. The
    // disabled race manager does not set the scale, so the test does.
    Time::SetTimeScale(0);
    std::vector<float> alphas;
    // Ten frames of 0.1 s make one second, which is two full sweeps of the alpha with five samples
    // in each.
    for (int i = 0; i < 10; ++i) {
        Frame(0.1f);
        alphas.push_back(paused->color.a);
        EXPECT_FALSE(Shown(tag));
    }
    // Real time goes on: the alpha sweeps 0 -> 1 -> 0 twice a second.
    EXPECT_NE(alphas.front(), alphas.back());
    // Samples lie a fifth of a sweep apart and need not land on 0 or 1 exactly, so the extremes
    // are only required to come near them.
    float lo = 1, hi = 0;
    for (float a : alphas) lo = std::min(lo, a), hi = std::max(hi, a);
    EXPECT_LT(lo, 0.25f);
    EXPECT_GT(hi, 0.75f);
}

TEST_F(RacerNameTest, WithoutAPlayerATagStaysHidden) {
    // The player has to be gone before the opponent is made, because the tag looks for the player
    // when it is initialized. At 10 m ahead the tag would otherwise show.
    Destroy(player->gameObject());
    Frame();
    RacerName* tag = Opponent("Rival", 2, 10);
    EXPECT_FALSE(tag->player);
    Frame();
    EXPECT_FALSE(Shown(tag));
    EXPECT_EQ(tag->racerDistance->text, "");
}

// ---- pointers ----

class RacerPointerTest : public scenetest::SceneTest {};

TEST_F(RacerPointerTest, HoversAtItsStartHeightAndKeepsOnlyTheHeading) {
    GameObject* racer = GameObject::Create("Rival");
    racer->transform()->SetPositionAndRotation({4, 2, -6}, Quaternion::Euler(0, 75, 0));
    auto* pointer = GameObject::Create("OpponentPointer")->AddComponent<RacerPointer>();
    // Set before the first frame, in which the pointer fixes its height: the racer's 2 plus the
    // default 25 gives 27.
    pointer->target = racer->transform();
    Frame();
    EXPECT_EQ(pointer->wantedHeight, 27);
    EXPECT_TRUE(ApproxEqual(pointer->transform()->position(), Vector3(4, 27, -6)));
    EXPECT_NEAR(Mathf::DeltaAngle(pointer->transform()->eulerAngles().y, 75), 0, 1e-3f);

    // Up a hill, nose up and leaning: the marker stays level at its height.
    racer->transform()->SetPositionAndRotation({10, 12, 3}, Quaternion::Euler(20, 75, 10));
    // The racer has climbed 10 m, but the height is not worked out again: the pointer stays at 27
    // rather than rising to 37, and follows in x and z only.
    Frame();
    EXPECT_TRUE(ApproxEqual(pointer->transform()->position(), Vector3(10, 27, 3)));
    const Vector3 e = pointer->transform()->eulerAngles();
    EXPECT_NEAR(Mathf::DeltaAngle(e.x, 0), 0, 1e-3f);
    EXPECT_NEAR(Mathf::DeltaAngle(e.z, 0), 0, 1e-3f);
    EXPECT_NEAR(Mathf::DeltaAngle(e.y, 75), 0, 3) << "heading kept (nearly: the tilt shifts it a little)";
}

TEST_F(RacerPointerTest, AMarkerGivenItsRacerLateStillTakesTheRacersHeight) {
    auto* pointer = GameObject::Create("OpponentPointer")->AddComponent<RacerPointer>();
    // A frame without a target must not fix the height. It is taken once the racer is there, 40 +
    // 25 = 65; settling it in this frame would have missed the racer's 40.
    Frame();
    EXPECT_EQ(pointer->transform()->position(), Vector3::zero) << "no racer: it stays put";
    GameObject* racer = GameObject::Create("Rival");
    racer->transform()->SetPosition({0, 40, 0});
    pointer->target = racer->transform();
    Frame();
    EXPECT_NEAR(pointer->transform()->position().y, 65, 1e-4f);
}

// ---- waypoint arrow ----

class WaypointArrowTest : public racetest::RaceUiTest {
  protected:
    // The component is added before its arrow exists and is given no reference to it, so the tests
    // also cover it finding the arrow and the statistics for itself.
    void SetUp() override {
        RaceUiTest::SetUp();
        stats = AddRacer("CAR_1", true);
        arrowHolder = stats->gameObject()->AddComponent<WaypointArrow>();
        arrow = GameObject::Create("WaypointArrow");
        arrow->transform()->SetParent(stats->transform(), false);
        arrow->transform()->SetLocalPosition({0, 2, 0});
        // Node 0 lies straight ahead. Node 1 is equally far to the right and ahead, which makes 45
        // degrees of yaw, and its height of 15 would pitch an arrow that aimed directly at it.
        for (const Vector3& p : {Vector3(0, 0, 50), Vector3(40, 15, 40)}) {
            GameObject* node = GameObject::Create("Node");
            node->transform()->SetPosition(p);
            stats->path.emplace_back(node->transform());
        }
    }
    Statistics* stats = nullptr;
    WaypointArrow* arrowHolder = nullptr;
    GameObject* arrow = nullptr;
};

TEST_F(WaypointArrowTest, ShownOnlyBetweenStartAndFinishAndTurnsByYawAlone) {
    Frame();
    EXPECT_EQ(arrowHolder->_stats.get(), stats);
    EXPECT_EQ(arrowHolder->waypointArrow.get(), arrow->transform());
    EXPECT_FALSE(arrow->activeSelf()) << "hidden before the start";

    race->raceStarted = true;
    stats->currentNodeNumber = 1;  // up and to the right: 45 degrees of yaw, and a climb
    // The arrow turns by a share per frame, so it needs a longer run to come within half a degree
    // of 45.
    Simulate(5);
    EXPECT_TRUE(arrow->activeSelf());
    const Vector3 e = arrow->transform()->eulerAngles();
    EXPECT_NEAR(Mathf::DeltaAngle(e.y, 45), 0, 0.5f);
    // Compared exactly, unlike the yaw: the climb to the node must leave no trace at all in pitch
    // or roll.
    EXPECT_EQ(Mathf::DeltaAngle(e.x, 0), 0) << "never pitched";
    EXPECT_EQ(Mathf::DeltaAngle(e.z, 0), 0) << "never rolled";

    arrowHolder->show = false;
    Frame();
    EXPECT_FALSE(arrow->activeSelf());
    arrowHolder->show = true;
    Frame();
    EXPECT_TRUE(arrow->activeSelf());
    // `show` is still on here, so completing the race overrides it.
    race->raceCompleted = true;
    Frame();
    EXPECT_FALSE(arrow->activeSelf()) << "hidden once the race is completed";
}

TEST_F(WaypointArrowTest, TurnsGraduallyAndAnEmptyPathLeavesTheArrowAlone) {
    race->raceStarted = true;
    stats->currentNodeNumber = 1;
    Frame();
    Frame();
    // Two frames into a 45 degree turn: the arrow must have left 0 but still be far from its goal.
    const float yaw = arrow->transform()->eulerAngles().y;
    EXPECT_GT(yaw, 0.5f);
    EXPECT_LT(yaw, 10) << "a share of the turn per frame, not all at once";

    stats->path.clear();
    // The race is running and `show` is on, so a normal update would switch the arrow back on.
    // That it stays off shows the empty path ends the update before visibility is decided.
    arrow->SetActive(false);
    Frame();
    EXPECT_FALSE(arrow->activeSelf()) << "no path: nothing is done";
}

// ---- spawning ----

class MarkerSpawningTest : public racetest::RaceFixture {
  protected:
    // A marker template: `component` on the root, and for name tags the three texts.
    GameObject* MarkerTemplate(const std::string& name, bool nameTag, bool pointer) {
        // Made by the first template and shared by later ones in the same test. Templates are
        // built here, outside the active scene, and must not turn up among the spawned markers
        // that the tests count.
        if (!workshop) workshop = engine().CreateStagingScene("MarkerWorkshop");
        GameObject* root = engine().CreateGameObject(name, workshop);
        if (pointer) root->AddComponent<RacerPointer>();
        if (nameTag) {
            auto* tag = root->AddComponent<RacerName>();
            // Pairs each text reference of the tag with a child of the matching name; both arrays
            // must keep the same order.
            Ref<TextMesh>* slots[] = {&tag->racerPosition, &tag->racerName, &tag->racerDistance};
            const char* names[] = {"Position", "Name", "Distance"};
            for (int i = 0; i < 3; ++i) {
                GameObject* text = engine().CreateGameObject(names[i], workshop);
                text->transform()->SetParent(root->transform(), false);
                *slots[i] = text->AddComponent<TextMesh>();
            }
        }
        return engine().CloneDormant(root, nullptr, nullptr, false);
    }
    Scene* workshop = nullptr;
};

TEST_F(MarkerSpawningTest, EveryOpponentGetsANameTagAndEveryRacerAPointerOnItself) {
    BuildTrack();
    MakeRankManager();
    MakeRaceUI();
    MakeModifiedManager();
    GameObject* tagTemplate = MarkerTemplate("RacerName", true, false);
    GameObject* playerMarker = MarkerTemplate("PlayerPointer", false, true);
    GameObject* rivalMarker = MarkerTemplate("OpponentPointer", false, true);
    MakeRace([&](RaceManager& r) {
        // One player and three opponents, hence three name tags but four pointers below.
        r.totalRacers = 4;
        r.showRacerNames = true;
        r.showRacerPointers = true;
        r.racerName.Set(tagTemplate, "Race/Markers/RacerName");
        r.playerPointer.Set(playerMarker, "Race/Markers/PlayerPointer");
        r.opponentPointer.Set(rivalMarker, "Race/Markers/OpponentPointer");
    });
    Frame();
    ASSERT_EQ(Racers().size(), 4u);

    std::vector<RacerName*> tags = engine().FindObjectsOfType<RacerName>(true);
    ASSERT_EQ(tags.size(), 3u);
    for (RacerName* tag : tags) {
        ASSERT_TRUE(tag->target);
        const Statistics* racer = tag->target->GetComponent<Statistics>();
        ASSERT_NE(racer, nullptr);
        EXPECT_FALSE(racer->CompareTag("Player")) << "the player carries no tag";
        EXPECT_EQ(tag->transform()->parent(), tag->target.get());
        EXPECT_EQ(tag->target_stats.get(), racer);
        EXPECT_EQ(tag->player.get(), Player()->gameObject());
        EXPECT_EQ(tag->target.get(), tag->target->root()) << "the racer's root";
    }

    std::vector<RacerPointer*> pointers = engine().FindObjectsOfType<RacerPointer>(true);
    ASSERT_EQ(pointers.size(), 4u);
    int playerMarkers = 0;
    for (RacerPointer* pointer : pointers) {
        ASSERT_TRUE(pointer->target);
        const bool onPlayer = pointer->target->gameObject()->CompareTag("Player");
        playerMarkers += onPlayer;
        // The name shows which template was used, since a spawned copy carries its template's name
        // with "(Clone)" added.
        EXPECT_EQ(pointer->gameObject()->name, onPlayer ? "PlayerPointer(Clone)" : "OpponentPointer(Clone)");
        // The pointer keeps the height it took when it got its racer, so the margin allows for the
        // racer having moved up or down a little since.
        EXPECT_NEAR(pointer->transform()->position().y, pointer->target->position().y + 25, 0.5f);
    }
    EXPECT_EQ(playerMarkers, 1);
}

TEST_F(MarkerSpawningTest, ATemplateWithoutItsMarkerIsReportedOnce) {
    BuildTrack();
    MakeRankManager();
    MakeRaceUI();
    MakeModifiedManager();
    GameObject* bare = MarkerTemplate("Arrowhead", false, false);
    // Has to be listening before the race is made, or reports written during spawning would be
    // lost.
    LogCapture log;
    MakeRace([&](RaceManager& r) {
        // Three opponents share the faulty template, so a report for each spawn would count 3
        // rather than 1.
        r.totalRacers = 4;
        r.showRacerPointers = true;
        r.opponentPointer.Set(bare, "Race/Markers/Arrowhead");
    });
    Frame();
    size_t reports = 0;
    for (const auto& e : log.entries())
        reports += e.text.find("\"Race/Markers/Arrowhead\" has no RacerPointer") != std::string::npos;
    EXPECT_EQ(reports, 1u);
    EXPECT_EQ(Racers().size(), 4u) << "the race goes on";
}

// ---- the shipped templates ----

class ShippedMarkerTest : public ::testing::Test {
  protected:
    ShippedMarkerTest() {
        EngineConfig config;
        config.assetsFolder = NITROLAP_SOURCE_ASSETS;
        engine = std::make_unique<Engine>(config);
    }
    GameObject* Load(const std::string& path) {
        std::string error;
        GameObject* t = engine->resources().LoadTemplate(path, &error);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. Callers must therefore check for null themselves before using the
        // template.
        EXPECT_NE(t, nullptr) << path << ": " << error;
        return t;
    }
    std::unique_ptr<Engine> engine;
};

TEST_F(ShippedMarkerTest, TheNameTagHasItsThreeTextsHiddenUntilShown) {
    GameObject* tag = Load("Race/Markers/RacerName");
    ASSERT_NE(tag, nullptr);
    auto* name = tag->GetComponent<RacerName>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->displayMode, RacerName::DisplayMode::OnlyRankAhead);
    for (const Ref<TextMesh>* t : {&name->racerPosition, &name->racerName, &name->racerDistance}) {
        ASSERT_TRUE(*t);
        EXPECT_EQ((*t)->transform()->parent(), tag->transform());
        EXPECT_FALSE((*t)->gameObject()->activeSelf());
        EXPECT_GT((*t)->characterSize, 0);
    }
}

TEST_F(ShippedMarkerTest, ThePointersCarryTheArrowInTheirOwnColours) {
    // Index 0 is the player's material and 1 the opponents', in the order of the paths. Each
    // assertion in the loop leaves the test on failure, so both are set when they are compared.
    const Material* colours[2] = {};
    int k = 0;
    for (const char* path : {"Race/Markers/PlayerPointer", "Race/Markers/OpponentPointer"}) {
        GameObject* marker = Load(path);
        ASSERT_NE(marker, nullptr);
        auto* pointer = marker->GetComponent<RacerPointer>();
        ASSERT_NE(pointer, nullptr) << path;
        // The spawning test relies on this value when it expects pointers 25 above their racers.
        EXPECT_EQ(pointer->height, 25);
        // The mesh may sit on a child of the marker, active or not.
        auto* filter = marker->GetComponentInChildren<MeshFilter>(true);
        ASSERT_NE(filter, nullptr) << path;
        ASSERT_NE(filter->mesh(), nullptr) << path;
        EXPECT_GT(filter->mesh()->triangles().size(), 0u);
        auto* renderer = filter->GetComponent<MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        ASSERT_NE(renderer->material(), nullptr) << path;
        colours[k++] = renderer->material();
    }
    EXPECT_NE(colours[0]->color, colours[1]->color) << "the player's marker stands out";
}
// ---- drawn ----

class MarkerPictureTest : public gltest::GlRenderTest {
  protected:
    void SetUp() override {
        std::string error;
        window_ = gltest::SharedWindow(error);
        // Skipping in SetUp also keeps the test body from running, so a machine without a display
        // reports a skip and not a failure.
        if (!window_) GTEST_SKIP() << "no OpenGL window: " << error;
        renderer_ = GlRenderer::Create(gltest::ShaderFolder(), error);
        // A test that makes and closes a window of its own leaves the shared one without a current
        // context; say so rather than fail on something this test does not do.
        if (!renderer_ && error.find("no current OpenGL") != std::string::npos)
            GTEST_SKIP() << "the shared window lost its OpenGL context to another test: " << error;
        ASSERT_TRUE(renderer_) << error;
        // The drawable size is in pixels and can differ from the window's size on high-density
        // screens.
        renderer_->SetScreenSize(window_->drawableWidth(), window_->drawableHeight());
        engine_.AddService(renderer_.get());
    }
    // Counts pixels close to `c` inside the given rows.
    int Count(gltest::Rgba c, int rowFrom, int rowTo, int tolerance = 60) const {
        int n = 0;
        for (int y = rowFrom; y < rowTo; ++y)
            for (int x = 0; x < width_; ++x) {
                const gltest::Rgba p = Pixel(x, y);
                // The differences of the three channels are added up and alpha is ignored. Against
                // white, a grey of 230 is 75 away: it counts with a tolerance of 90 but not with
                // the default 60.
                if (std::abs(p.r - c.r) + std::abs(p.g - c.g) + std::abs(p.b - c.b) < tolerance) ++n;
            }
        return n;
    }
};

TEST_F(MarkerPictureTest, ThePointerShowsFromAboveAndTheNameTagFromBehind) {
    MakeClearAir();
    MakeSun();
    Material* paint = MakeMaterial("Standard", Color(0.25f, 0.25f, 0.3f, 1));
    GameObject* racer = MakeObject("Rival", gltest::MakeBoxMesh(1), paint, {0, 0.5f, 9});
    racer->transform()->SetLocalScale({2, 1, 4});
    Camera* chase = MakeCamera("Chase", {0, 2.5f, 0}, Color(0.1f, 0.1f, 0.15f, 1));
    chase->transform()->SetEulerAngles({-8, 0, 0});  // a little up, to the tag
    chase->fieldOfView = 34;
    // The name tag looks for an object tagged as the player, and in this scene the camera takes
    // that role.
    chase->gameObject()->tag = "Player";

    std::string error;
    GameObject* pointerTemplate = engine_.resources().LoadTemplate("Race/Markers/OpponentPointer", &error);
    GameObject* tagTemplate = engine_.resources().LoadTemplate("Race/Markers/RacerName", &error);
    ASSERT_TRUE(pointerTemplate && tagTemplate) << error;
    auto* pointer = Instantiate(pointerTemplate)->GetComponent<RacerPointer>();
    pointer->target = racer->transform();
    // Set before the first frame, when the height is fixed. The pointer then floats at 0.5 + 2.5 =
    // 3, in the chase camera's view; the usual 25 would put it far above the picture.
    pointer->height = 2.5f;
    auto* tag = Instantiate(tagTemplate)->GetComponent<RacerName>();
    GameObject* bare = GameObject::Create("Bare");  // the tag sits on an unscaled racer root
    bare->transform()->SetPosition({0, 0, 9});
    // Keeps the box where it is in the world. Hung on the box itself, the tag's texts would be
    // stretched by its 2 by 1 by 4 scale.
    racer->transform()->SetParent(bare->transform(), true);
    tag->target = bare->transform();
    tag->Initialize();
    tag->racerPosition->text = "2";
    tag->racerName->text = "RIVAL";
    tag->Display();
    tag->SetEnabled(false);  // no race here: show the texts by hand
    for (Transform* child : tag->transform()->children()) child->gameObject()->SetActive(true);
    DrawFrame();
    WritePng("racer_markers");
    EXPECT_GT(Count({255, 255, 255, 255}, 0, height_, 90), 5) << "the name's white text";

    // The minimap's view: straight down from above, where the flat pointer reads as a red arrow.
    chase->transform()->SetPosition({0, 40, 9});
    // From y 40 the pointer at 3 lies above the box, whose top is at 1, so the box cannot cover
    // it.
    chase->transform()->SetEulerAngles({90, 0, 0});
    DrawFrame();
    WritePng("racer_pointer_from_above");
    // The box's own paint, about (64, 64, 77), is some 200 away from this red and cannot be
    // counted by mistake.
    EXPECT_GT(Count({242, 64, 51, 255}, 0, height_), 50) << "the red arrow over the racer";
}

}  // namespace
}  // namespace nl
