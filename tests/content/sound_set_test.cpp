// The shipped sound set as the templates use it: every clip a car, the race session or a track's surface
// table names is there and loads; loops join without a click; nothing is silent or clipped; the music
// is long enough to race to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/track_builder.h"
#include "content/track_definition.h"
#include "effects/sound_manager.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/resources.h"
#include "platform/scene/scene_file.h"
#include "vehicle/car_controller.h"
#include "vehicle/wheels.h"

namespace nl {
namespace {

enum class Use { Loop, OneShot, Music };

const char* UseName(Use use) {
    return use == Use::Loop ? "loop" : use == Use::OneShot ? "one-shot" : "music";
}

// Every clip path the shipped content names, with how it is played.
class SoundSetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LogCapture log(true);
        for (const char* path :
             {"PlayerVehicles/CAR_1", "PlayerVehicles/CAR_2", "PlayerVehicles/CAR_3", "PlayerVehicles/CAR_4",
              "Opponents/Rival_1", "Opponents/Rival_2", "Opponents/Rival_3", "Opponents/Rival_4"})
            Car(path);
        Session();
        Surfaces();
        EXPECT_EQ(log.Count(LogLevel::Error), 0u) << "loading the shipped content logged errors";
    }

    void Note(const std::string& path, Use use, const std::string& from) {
        EXPECT_FALSE(path.empty()) << from << " names no clip";
        if (!path.empty()) clips.emplace(path, use);
    }

    void Car(const char* path) {
        std::string error;
        GameObject* car = engine.resources().LoadTemplate(path, &error);
        ASSERT_NE(car, nullptr) << error;
        auto* controller = car->GetComponent<Car_Controller>();
        ASSERT_NE(controller, nullptr) << path;
        EXPECT_TRUE(controller->engineSound) << path << ": engineSound";
        EXPECT_TRUE(controller->nitroSound) << path << ": nitroSound";
        EXPECT_EQ(controller->crashSounds.size(), 3u) << path << ": a light, a medium and a heavy crash";
        Note(controller->engineSound.path, Use::Loop, std::string(path) + " engineSound");
        Note(controller->nitroSound.path, Use::Loop, std::string(path) + " nitroSound");
        for (const auto& crash : controller->crashSounds) {
            EXPECT_TRUE(crash) << path << ": " << crash.path;
            Note(crash.path, Use::OneShot, std::string(path) + " crashSounds");
        }
        engines[controller->engineSound.path].insert(path);
        // The loops' players: positioned in the world like the car, and looping, so a skid or the engine
        // never stops with a gap.
        std::vector<AudioSource*> sources = {controller->engineAudioSource.get(),
                                             controller->nitroAudioSource.get()};
        for (Wheels* wheel : car->GetComponentsInChildren<Wheels>(true))
            sources.push_back(wheel->GetComponent<AudioSource>());
        for (AudioSource* source : sources) {
            ASSERT_NE(source, nullptr) << path << ": a car's engine, nitro and every wheel have a source";
            EXPECT_TRUE(source->loop) << path << ": " << source->gameObject()->name;
            EXPECT_EQ(source->spatialBlend, 1) << path << ": " << source->gameObject()->name;
            EXPECT_GE(source->minDistance, 1) << path << ": " << source->gameObject()->name;
        }
    }

    void Session() {
        std::string error;
        GameObject* session = engine.resources().LoadTemplate("Race/RaceSession", &error);
        ASSERT_NE(session, nullptr) << error;
        std::vector<SoundManager*> managers = session->GetComponentsInChildren<SoundManager>(true);
        ASSERT_EQ(managers.size(), 1u);
        const SoundManager& m = *managers[0];
        const SoundManager::DefaultSounds& cues = m.defaultSounds;
        for (const auto* cue :
             {&cues.countdownSound, &cues.startRaceSound, &cues.checkpointSound, &cues.speedTrapSound}) {
            EXPECT_TRUE(*cue) << "race cue " << cue->path;
            Note(cue->path, Use::OneShot, "race session cue");
        }
        EXPECT_NE(cues.countdownSound.path, cues.startRaceSound.path) << "\"GO!\" sounds unlike the count";
        std::set<std::string> names;
        for (const auto& entry : m.additionalGameSounds) {
            EXPECT_TRUE(entry.sound) << entry.soundName;
            names.insert(entry.soundName);
            Note(entry.sound.path, Use::OneShot, "named sound \"" + entry.soundName + "\"");
        }
        EXPECT_EQ(names, (std::set<std::string>{"Button", "Buy", "Change", "Air"}));
        ASSERT_EQ(m.backgroundMusic.size(), 2u);
        for (const auto& track : m.backgroundMusic) {
            EXPECT_TRUE(track) << track.path;
            Note(track.path, Use::Music, "backgroundMusic");
        }
    }

    // A track with a dirt stretch, so its table has on-road and off-road material entries besides the
    // terrain's grass and asphalt.
    void Surfaces() {
        TrackDefinition def;
        std::string error;
        ASSERT_TRUE(ReadTrackFile(std::filesystem::path(NITROLAP_TEST_FIXTURES) / "tracks" / "good_oval.json",
                                  def, error))
            << error;
        for (size_t k = 5; k < 9; ++k) def.points[k].surface = "Dirt";
        TrackBuildOptions options;
        options.scenery = false;
        options.renderMeshes = false;
        Json doc;
        ASSERT_TRUE(BuildTrackScene(def, doc, &error, options)) << error;
        const Json* table = nullptr;
        for (const Json& o : doc["objects"])
            if (o.value("name", "") == "Track")
                for (const Json& c : o["components"])
                    if (c.value("type", "") == "SurfaceManager") table = &c["fields"];
        ASSERT_NE(table, nullptr) << "the track has no surface table";
        for (const char* list : {"physicMaterialSurface", "terrainSurfaceTypes"})
            for (const Json& entry : (*table)[list]) {
                const std::string clip = entry.value("skidSound", "");
                const std::string from = std::string(list) + " " + entry.value("surfaceName", "?");
                Note(clip, Use::Loop, from);
                skids[entry.value("surfaceType", "?")].insert(clip);
                std::string why;
                EXPECT_NE(engine.resources().Load<AudioClip>(clip, &why), nullptr) << from << ": " << why;
            }
    }

    Engine engine;
    std::map<std::string, Use> clips;
    std::map<std::string, std::set<std::string>> engines;  // engine clip -> cars
    std::map<std::string, std::set<std::string>> skids;    // surface type -> skid clips
};

TEST_F(SoundSetTest, EachCarHasItsOwnEngineAndItsRivalSharesIt) {
    ASSERT_EQ(engines.size(), 4u) << "four cars, four engines";
    for (const auto& [clip, cars] : engines) {
        ASSERT_EQ(cars.size(), 2u) << clip;
        // "PlayerVehicles/CAR_n" and "Opponents/Rival_n" end in the same number.
        EXPECT_EQ(cars.begin()->back(), cars.rbegin()->back()) << clip;
    }
}

TEST_F(SoundSetTest, RoadAndOffRoadSkidDifferently) {
    ASSERT_EQ(skids["OnRoad"].size(), 1u);
    ASSERT_EQ(skids["OffRoad"].size(), 1u);
    EXPECT_NE(*skids["OnRoad"].begin(), *skids["OffRoad"].begin());
}

// A race is the same race with or without crash sounds: picking a clip must not draw from the random
// numbers the race runs on. Still, over many hits every crash clip of the car is heard.
TEST(CrashSoundTest, PickingAClipLeavesTheRaceRandomNumbersAlone) {
    std::vector<float> after[2];
    std::set<std::string> heard;
    for (int crash = 0; crash < 2; ++crash) {
        Engine engine(EngineConfig{9, {}, nullptr});
        engine.SetPhysics(CreateBulletWorld(engine));
        engine.CreateGameObject("SoundManager")->AddComponent<SoundManager>();
        std::string error;
        GameObject* original = engine.resources().LoadTemplate("PlayerVehicles/CAR_1", &error);
        ASSERT_NE(original, nullptr) << error;
        GameObject* car = engine.Instantiate(original, Vector3(0, 1, 0), Quaternion::identity);
        engine.RunFrame(0.02f);
        auto* controller = car->GetComponent<Car_Controller>();
        ASSERT_EQ(controller->crashSounds.size(), 3u);
        if (crash) {
            Collision hit;
            hit.relativeVelocity = Vector3(0, 0, -20);
            hit.contacts.resize(40);
            controller->currentSpeed = 80;
            controller->OnCollisionEnter(hit);
            for (AudioSource* s : engine.FindObjectsOfType<AudioSource>())
                if (s->gameObject()->name == "One shot audio" && s->clip) heard.insert(s->clip.get()->name);
        }
        for (int k = 0; k < 4; ++k) after[crash].push_back(Random::value());
    }
    EXPECT_EQ(after[0], after[1]);
    EXPECT_EQ(heard.size(), 3u) << "40 hits, and some crash clip was never picked";
}

struct Level {
    float peak = 0, rms = 0, mean = 0;
    int atFullScale = 0;
    float seamStep = 0, stepRms = 0;  // the jump from the last sample to the first; adjacent steps' rms
};

Level Measure(const std::vector<float>& x) {
    Level l;
    double sum = 0, squares = 0, steps = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        l.peak = std::max(l.peak, std::fabs(x[i]));
        l.atFullScale += std::fabs(x[i]) >= 0.999f;
        sum += x[i];
        squares += double(x[i]) * x[i];
        if (i) steps += double(x[i] - x[i - 1]) * (x[i] - x[i - 1]);
    }
    const double n = static_cast<double>(x.size());
    l.mean = static_cast<float>(sum / n);
    l.rms = static_cast<float>(std::sqrt(squares / n));
    l.stepRms = static_cast<float>(std::sqrt(steps / (n - 1)));
    l.seamStep = std::fabs(x.front() - x.back());
    return l;
}

TEST_F(SoundSetTest, EveryClipIsAudibleUnclippedAndJoinsCleanly) {
    ASSERT_FALSE(clips.empty());
    for (const auto& [path, use] : clips) {
        SCOPED_TRACE(path + " (" + UseName(use) + ")");
        AudioClip* clip = engine.resources().Load<AudioClip>(path);
        ASSERT_NE(clip, nullptr);
        std::vector<float> samples = clip->data;
        if (use == Use::Music) {
            EXPECT_GE(clip->length(), 60) << "a track lasts at least a minute";
            // Music streams as it plays; read it whole to look at it.
            ASSERT_TRUE(clip->streamed());
            std::string error;
            auto whole = AudioClip::FromOgg(clip->streamFile, error, 1e9f);
            ASSERT_NE(whole, nullptr) << error;
            samples = whole->data;
        }
        ASSERT_EQ(clip->channels, 1) << "mono: sources are positioned by the game";
        ASSERT_GT(samples.size(), 100u);
        const Level l = Measure(samples);
        EXPECT_GT(l.peak, 0.2f) << "too quiet to hear";
        EXPECT_GT(l.rms, 0.01f) << "mostly silence";
        EXPECT_EQ(l.atFullScale, 0) << "clipped";
        EXPECT_LE(l.peak, use == Use::Music ? 0.891f : 1.0f) << "music peaks at -1 dBFS at most";
        EXPECT_LT(std::fabs(l.mean), 0.01f) << "a DC offset steps when the sound starts and stops";
        if (use == Use::Loop) {
            // Across the seam the wave moves no more than it does from one sample to the next elsewhere.
            EXPECT_LE(l.seamStep, std::max(4 * l.stepRms, 0.01f)) << "the loop clicks where it wraps";
        } else {
            // A one-shot starts and ends at rest, or it clicks on and off.
            EXPECT_LT(std::fabs(samples.front()), 0.02f);
            EXPECT_LT(std::fabs(samples.back()), 0.02f);
        }
    }
}

}  // namespace
}  // namespace nl
