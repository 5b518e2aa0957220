#include "demo/race_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "content/track_catalog.h"
#include "content/track_definition.h"
#include "control/player_control.h"
#include "menu/player_data.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/resources.h"
#include "platform/storage/key_value_store.h"
#include "race/drift_point_controller.h"
#include "race/progress_tracker.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "vehicle/vehicle_check.h"

namespace nl {

namespace {

const char* kDifficulties[] = {"Easy", "Medium", "Hard"};

std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& s : items) out += (out.empty() ? "" : ", ") + s;
    return out;
}

std::vector<std::string> Vehicles(const std::filesystem::path& assets) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(assets / "resources" / "PlayerVehicles", ec))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The folder asked for, by the caller or by NITROLAP_ASSETS; empty when the engine is to find it.
std::filesystem::path AskedAssetsFolder(const std::string& given) {
    if (!given.empty()) return given;
    const char* env = std::getenv("NITROLAP_ASSETS");
    return env && *env ? std::filesystem::path(env) : std::filesystem::path();
}

std::filesystem::path AssetsFolder(const std::string& given) {
    if (!given.empty()) return given;
    MemoryStore store;
    Engine probe(EngineConfig{0, {}, &store});
    return probe.assetsFolder();
}

// A folder that holds the game's data: its vehicles and its tracks. A mistyped NITROLAP_ASSETS gives a
// folder with none, which would otherwise read as a game with no vehicles at all.
bool HasGameData(const std::filesystem::path& assets, std::string& error) {
    std::error_code ec;
    const bool vehicles = !Vehicles(assets).empty();
    const bool tracks = std::filesystem::is_directory(assets / "tracks", ec);
    if (vehicles && tracks) return true;
    const char* env = std::getenv("NITROLAP_ASSETS");
    const bool fromEnv = env && *env && assets == std::filesystem::path(env);
    error =
        "the assets folder '" + assets.string() + "'" + (fromEnv ? " (from NITROLAP_ASSETS)" : "") +
        " has no game data: " +
        (std::filesystem::is_directory(assets, ec)
             ? std::string("no ") + (vehicles ? "tracks/ folder" : "vehicles under resources/PlayerVehicles/")
             : std::string("there is no such folder")) +
        (fromEnv ? "; set NITROLAP_ASSETS to the game's assets folder, or unset it" : "");
    return false;
}

// A track argument that names something on disk that is not a file: said as it is, rather than as "no
// such file", and never opened (a named pipe would wait for a writer for ever).
bool NotATrackFile(const std::string& arg, std::string& error) {
    if (arg.empty()) return false;
    std::error_code ec;
    const auto link = std::filesystem::symlink_status(arg, ec);
    if (ec || !std::filesystem::exists(link)) return false;
    const auto target = std::filesystem::status(arg, ec);
    if (ec) {
        error = arg + ": cannot be read as a track file (" + ec.message() + ")";
        return true;
    }
    if (std::filesystem::is_regular_file(target)) return false;
    if (!std::filesystem::exists(target)) {
        error = arg + ": a symbolic link to nothing (it points at a missing file)";
        return true;
    }
    const char* kind = std::filesystem::is_directory(target) ? "a folder"
                       : std::filesystem::is_fifo(target)    ? "a named pipe"
                       : std::filesystem::is_socket(target)  ? "a socket"
                                                             : "a device";
    error = arg + ": is " + kind + ", not a track file (a track is a JSON file, or a shipped track's name)";
    return true;
}

// A time as the results show it: to the millisecond, so the table (hundredths, cut as the game's clock
// cuts them) and the JSON (milliseconds) tell the same time, without the noise of a single-precision
// clock.
double Milliseconds(float seconds) {
    return std::round(static_cast<double>(seconds) * 1000.0) / 1000.0;
}

std::string LapTime(float seconds) {
    if (!(seconds > 0)) return "--:--:--";
    // Half a millisecond on top so the clock's single-precision hundredths land on the rounded time
    // rather than one below it.
    return RaceManager::FormatTime(static_cast<float>(Milliseconds(seconds) + 0.0005));
}

const char* MedalName(int medal) {
    switch (medal) {
        case 1:
            return "Gold";
        case 2:
            return "Silver";
        case 3:
            return "Bronze";
        default:
            return "None";
    }
}

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Characters, not bytes: "Zoë" is three columns wide on a terminal.
size_t Columns(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// Left-aligned columns, two spaces apart.
void PrintTable(const std::vector<std::vector<std::string>>& rows, std::ostream& out) {
    std::vector<size_t> widths;
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) {
            if (widths.size() <= c) widths.push_back(0);
            widths[c] = std::max(widths[c], Columns(row[c]));
        }
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) line.append(widths[c] + 2 - Columns(row[c]), ' ');
        }
        out << line << "\n";
    }
}

// What the race type does to the racers and laps asked for, in the player's words.
const char* RaceTypeWords(RaceManager::RaceType type) {
    switch (type) {
        case RaceManager::RaceType::LapKnockout:
            return "a lap knockout";
        case RaceManager::RaceType::TimeTrial:
            return "a time trial";
        case RaceManager::RaceType::SpeedTrap:
            return "a speed-trap race";
        case RaceManager::RaceType::Checkpoints:
            return "a checkpoints race";
        case RaceManager::RaceType::Elimination:
            return "an elimination race";
        case RaceManager::RaceType::Drift:
            return "a drift race";
        default:
            return "a circuit race";
    }
}

std::string Opponents(int n) {
    return std::to_string(n) + (n == 1 ? " opponent" : " opponents");
}

}  // namespace

RaceLogToErrors::RaceLogToErrors(std::ostream& err) {
    previous_ = Log::SetSink([&err](LogLevel level, std::string_view text) {
        if (level != LogLevel::Info)
            err << (level == LogLevel::Warning ? "warning: " : "error: ") << text << "\n";
    });
}

void RaceLogToErrors::Restore() {
    if (restored_) return;
    restored_ = true;
    Log::SetSink(std::move(previous_));
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const std::vector<std::string>& RaceTypeNames() {
    static const std::vector<std::string> names = {"Circuit",     "LapKnockout", "TimeTrial", "SpeedTrap",
                                                   "Checkpoints", "Elimination", "Drift"};
    return names;
}

int ListRaceContent(const std::string& assetsFolder, std::ostream& out, std::ostream& err) {
    // A folder asked for is checked before an engine is made on it, which would complain of its settings.
    const std::filesystem::path asked = AskedAssetsFolder(assetsFolder);
    std::filesystem::path assets = asked.empty() ? AssetsFolder(assetsFolder) : asked;
    if (std::string error; !HasGameData(assets, error)) {
        err << "nitrolap: " << error << "\n";
        return 1;
    }
    out << "tracks:\n";
    for (const ShippedTrack& t : ShippedTracks()) {
        TrackDefinition def;
        std::string error;
        std::string about;
        if (ReadTrackFile(assets / t.file, def, error)) about = def.description;
        out << "  " << t.name << (about.empty() ? "" : "  - " + about) << "\n";
    }
    out << "vehicles:\n";
    for (const std::string& v : Vehicles(assets)) out << "  " << v << "\n";
    out << "race types:\n";
    for (const std::string& r : RaceTypeNames()) out << "  " << r << "\n";
    out << "difficulties:\n";
    for (const char* d : kDifficulties) out << "  " << d << "\n";
    return 0;
}

RaceRun::RaceRun() = default;
RaceRun::~RaceRun() {
    // The engine first: its objects may still write to the store while they go.
    engine_.reset();
    store_.reset();
}

int RaceRun::Start(const HeadlessRaceOptions& options, std::ostream& err) {
    wallStart_ = WallSeconds();
    options_ = options;
    std::string error;
    if (const auto asked = AskedAssetsFolder(options.assetsFolder);
        !asked.empty() && !HasGameData(asked, error)) {
        err << "nitrolap: " << error << "\n";
        return exitCode_ = 1;
    }
    // The race's engine, made first: it finds the assets folder the options are checked against. The menu
    // hands a race its configuration through the store; so does this (below), in a store of its own, so
    // a race from the command line never touches saved data.
    store_ = std::make_unique<MemoryStore>();
    engine_ = std::make_unique<Engine>(EngineConfig{options.seed, options.assetsFolder, store_.get()});
    const std::filesystem::path assets = engine_->assetsFolder();
    auto fail = [this, &err](int code, const std::string& message) {
        err << "nitrolap: " << message << "\n";
        exitCode_ = code;
        return code;
    };
    if (!HasGameData(assets, error)) return fail(1, error);

    // The options, each checked against what there is.
    const auto& types = RaceTypeNames();
    auto type = std::find(types.begin(), types.end(), options.type);
    if (type == types.end())
        return fail(2, "unknown race type '" + options.type + "' (race types: " + Join(types) + ")");
    if (std::find(std::begin(kDifficulties), std::end(kDifficulties), options.difficulty) ==
        std::end(kDifficulties))
        return fail(2, "unknown difficulty '" + options.difficulty + "' (difficulties: Easy, Medium, Hard)");
    const std::vector<std::string> vehicles = Vehicles(assets);
    if (std::find(vehicles.begin(), vehicles.end(), options.vehicle) == vehicles.end())
        return fail(2, "unknown vehicle '" + options.vehicle + "' (vehicles: " + Join(vehicles) + ")");
    if (options.laps < 1 || options.laps > 8) return fail(2, "--laps must be 1..8");
    if (options.opponents < 0 || options.opponents > 7) return fail(2, "--opponents must be 0..7");
    std::filesystem::path trackFile;
    const std::string trackArg =
        options.track.empty() && !ShippedTracks().empty() ? ShippedTracks().front().name : options.track;
    if (NotATrackFile(trackArg, error)) return fail(2, error);
    if (!ResolveTrack(trackArg, assets, trackFile, error)) return fail(2, error);
    TrackDefinition def;
    if (!ReadTrackFile(trackFile, def, error)) return fail(2, error);

    // The templates the race is made of, loaded (and kept) now with their errors in hand: said once here
    // rather than again by every part of the scene that looks for them, and a car that cannot race is
    // refused before a race that could never end.
    if (!engine_->resources().LoadTemplate("Race/RaceSession", &error)) return fail(1, error);
    const std::string playerCar = "PlayerVehicles/" + options.vehicle;
    std::vector<std::pair<std::string, bool>> cars = {{playerCar, true}};
    for (const std::string& opponent : def.race.opponentCars) cars.emplace_back(opponent, false);
    for (const auto& [path, player] : cars) {
        GameObject* car = engine_->resources().LoadTemplate(path, &error);
        if (!car) return fail(1, error);
        if (!CheckVehicleTemplate(*car, path, player, error)) return fail(1, error);
    }

    engine_->SetPhysics(CreateBulletWorld(*engine_));
    // A fresh player (the first start sets up the balance and clears the store), then the configuration.
    PlayerData::ResetForTests();
    PlayerData::LoadCurrency();
    store_->SetString("PlayerVehicle", options.vehicle);
    store_->SetInt("Laps", options.laps);
    store_->SetInt("Opponents", options.opponents);
    store_->SetString("AiDifficulty", options.difficulty);
    store_->SetString("RaceType", options.type);
    TrackBuildOptions build;
    build.cinematicCamera = FindCinematicCamera(*engine_);
    // Track scenes load the race's configuration from the store, as after the menu.
    if (!LoadTrackScene(*engine_, trackFile, &error, build)) return fail(1, error);

    trackName_ = def.name;
    raceType_ = static_cast<int>(type - types.begin());
    limit_ = options.maxRaceSeconds > 0 ? options.maxRaceSeconds : 1200.0 * options.laps;
    return 0;
}

RaceRun::Step RaceRun::Fail(std::ostream& err, const std::string& message) {
    EndProgress(err);
    err << "nitrolap: " << message << "\n";
    exitCode_ = 1;
    return Step::Failed;
}

RaceRun::Step RaceRun::AfterFrame(std::ostream& err) {
    raceTime_ += kFrameTime;
    RaceManager* rm = RaceManager::instance;
    if (!rm) return Fail(err, "the track's scene has no race manager");
    if (frame_++ == 0) {
        startupSeconds_ = WallSeconds() - wallStart_;
        for (Statistics* s : FindObjectsOfType<Statistics>())
            watch_.push_back({s, s->transform()->position()});
        if (watch_.empty()) return Fail(err, "no racer was spawned (see the messages above)");
        laps_ = rm->totalLaps;
        // The race's own rules win over the options; what they changed is said rather than dropped.
        EndProgress(err);
        SayWhatTheRaceTypeChanged(err);
        if (!(options_.maxRaceSeconds > 0)) limit_ = 1200.0 * std::max(1, laps_);
    }
    const auto raceType = static_cast<RaceManager::RaceType>(raceType_);
    bool allDone = true;
    float completion = 0;
    for (RacerWatch& w : watch_) {
        Statistics* s = w.stats.get();
        if (!s) continue;
        // Unless the player drives, the player's car is the computer's too, whatever hands it back.
        if (!options_.playerDrives)
            if (auto* pc = s->GetComponent<PlayerControl>(); pc && pc->enabled()) s->AIMode();
        const Vector3 p = s->transform()->position();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return Fail(
                err, "racer " + s->racerDetails.racerName + " left the world (its position is not a number)");
        // A respawn is the only way a car moves 15 m in one 20 ms frame.
        if ((p - w.lastPosition).magnitude() > 15.0f) ++w.respawns;
        w.lastPosition = p;
        if (s->lap > w.lap) {
            const float lapTime = s->totalTimeCounter - w.lapStart;
            if (lapTime > 0 && (w.bestLap == 0 || lapTime < w.bestLap)) w.bestLap = lapTime;
            w.lapStart = s->totalTimeCounter;
        }
        w.lap = s->lap;
        bool done = s->finishedRace || s->knockedOut;
        if (raceType == RaceManager::RaceType::TimeTrial) done = done || s->lap > options_.laps;
        allDone = allDone && done;
        float c = done ? 100.0f : 0.0f;
        if (!done) {
            if (auto* pt = s->GetComponent<ProgressTracker>(); pt && pt->circuit && pt->circuit->Length() > 0)
                c = std::clamp(pt->progressDistance /
                                   (pt->circuit->Length() * static_cast<float>(options_.laps)) * 100.0f,
                               0.0f, 100.0f);
        }
        completion += c;
    }
    if (options_.progress) {
        int percent = static_cast<int>(completion / static_cast<float>(watch_.size()));
        if (percent != lastPercent_) {
            lastPercent_ = percent;
            progressShown_ = true;
            std::string bar(static_cast<size_t>(percent / 4), '#');
            bar.resize(25, '.');
            err << "\r[" << bar << "] " << percent << "% " << Fixed(raceTime_, 0) << " s" << std::flush;
        }
    }
    // The player's results panel comes 3 s after the finish; a knocked-out player sees the fail panel.
    const bool settled = rm->_raceState == RaceManager::RaceState::Complete ||
                         rm->_raceState == RaceManager::RaceState::KnockedOut ||
                         raceType == RaceManager::RaceType::TimeTrial;
    if (allDone && settled) {
        ended_ = true;
        return Step::Ended;
    }
    return Step::Continue;
}

void RaceRun::SayWhatTheRaceTypeChanged(std::ostream& err) const {
    const auto type = static_cast<RaceManager::RaceType>(raceType_);
    const bool solo = type == RaceManager::RaceType::TimeTrial || type == RaceManager::RaceType::Drift;
    const int opponents = static_cast<int>(watch_.size()) - 1;
    if (opponents != options_.opponents && options_.opponentsAsked) {
        std::string why;
        if (solo)
            why = std::string(RaceTypeWords(type)) + " is raced alone";
        else if (opponents > options_.opponents)
            why = std::string(RaceTypeWords(type)) + " needs at least one opponent";
        else
            why = "the track's grid has room for " + std::to_string(opponents + 1) + " cars";
        err << "nitrolap: " << why << ": "
            << (opponents == 0 ? std::string("no opponents") : Opponents(opponents)) << ", not the "
            << options_.opponents << " asked for\n";
    }
    if (!options_.lapsAsked) return;
    if (laps_ != options_.laps && type == RaceManager::RaceType::LapKnockout)
        err << "nitrolap: a lap knockout runs a lap for every racer it knocks out: " << laps_
            << (laps_ == 1 ? " lap" : " laps") << ", not the " << options_.laps << " asked for\n";
    else if (laps_ != options_.laps)
        err << "nitrolap: " << RaceTypeWords(type) << " on this track runs " << laps_
            << (laps_ == 1 ? " lap" : " laps") << ", not the " << options_.laps << " asked for\n";
}

void RaceRun::EndProgress(std::ostream& err) {
    if (!progressShown_) return;
    progressShown_ = false;
    err << "\r" << std::string(40, ' ') << "\r" << std::flush;
}

int RaceRun::TimedOut(std::ostream& err) const {
    err << "nitrolap: the race did not end within " << static_cast<long long>(std::lround(raceTime_))
        << " s of race time; the results are as the race stood\n";
    return 1;
}

void RaceRun::Collect(HeadlessRaceResult& result) {
    result = HeadlessRaceResult{};
    result.track = trackName_;
    result.type = options_.type;
    result.playerDrove = options_.playerDrives;
    result.laps = laps_;
    result.raceSeconds = raceTime_;
    result.startupSeconds = startupSeconds_;
    result.ended = ended_;
    for (RacerWatch& w : watch_) {
        Statistics* s = w.stats.get();
        if (!s) continue;
        HeadlessRacerResult r;
        r.name = s->racerDetails.racerName;
        r.vehicle = s->racerDetails.vehicleName.empty() ? s->gameObject()->name : s->racerDetails.vehicleName;
        if (r.name.empty()) r.name = r.vehicle;  // a racer nobody named goes by its car, never by a blank
        r.player = s->gameObject()->CompareTag("Player");
        // A time trial has no finish of its own: the run ends it when its laps are in.
        const bool trialDone = static_cast<RaceManager::RaceType>(raceType_) == RaceManager::RaceType::TimeTrial && s->lap > options_.laps;
        r.finished = (s->finishedRace || trialDone) && !s->knockedOut;
        r.knockedOut = s->knockedOut;
        r.laps = std::max(0, s->lap - 1);
        r.bestLap = w.bestLap;
        r.totalTime = s->totalTimeCounter;
        r.speedRecord = s->speedRecord;
        if (auto* drift = s->GetComponent<DriftPointController>()) r.driftPoints = drift->totalDriftPoints;
        r.medal = s->rank;
        r.position = s->rank;
        r.respawns = w.respawns;
        result.racers.push_back(std::move(r));
    }
    // Ranks as the rank manager last wrote them; the racers still in the race come first.
    std::stable_sort(result.racers.begin(), result.racers.end(), [](const auto& a, const auto& b) {
        if (a.knockedOut != b.knockedOut) return !a.knockedOut;
        return a.position < b.position;
    });
    for (size_t i = 0; i < result.racers.size(); ++i) result.racers[i].position = static_cast<int>(i + 1);
}

void PrintRaceResults(const HeadlessRaceOptions& options, const HeadlessRaceResult& result, double wall,
                      double cpu, std::ostream& out, std::ostream& err) {
    const bool speedTrap = result.type == "SpeedTrap";
    const bool drift = result.type == "Drift";
    if (options.json) {
        nlohmann::ordered_json j;
        j["track"] = result.track;
        j["type"] = result.type;
        j["laps"] = result.laps;
        j["seed"] = options.seed;
        j["raceSeconds"] = std::round(result.raceSeconds * 100) / 100;
        j["ended"] = result.ended;
        j["racers"] = nlohmann::ordered_json::array();
        for (const auto& r : result.racers) {
            nlohmann::ordered_json o;
            o["position"] = r.position;
            o["name"] = r.name;
            o["vehicle"] = r.vehicle;
            o["player"] = r.player;
            o["status"] = r.knockedOut ? "knocked out" : r.finished ? "finished" : "running";
            o["laps"] = r.laps;
            o["bestLap"] = r.bestLap > 0 ? nlohmann::ordered_json(Milliseconds(r.bestLap)) : nullptr;
            o["totalTime"] = Milliseconds(r.totalTime);
            if (speedTrap) o["speedRecord"] = r.speedRecord;
            if (drift) {
                o["driftPoints"] = Milliseconds(r.driftPoints);
                o["medal"] = MedalName(r.medal);
            }
            o["respawns"] = r.respawns;
            j["racers"].push_back(std::move(o));
        }
        // Replace rather than throw: a name that slipped past the readers must not cost the results.
        out << j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    } else {
        out << result.track << " - " << result.type << ", " << result.laps
            << (result.laps == 1 ? " lap" : " laps") << ", seed " << options.seed << "\n\n";
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string> head = {"Pos", "Name", "Vehicle", "Best lap", "Total"};
        // The trap speeds summed over the race: a score in speed units, not a speed anyone drove.
        if (speedTrap) head.push_back("Trap speeds (sum)");
        if (drift) head.insert(head.end(), {"Drift points", "Medal"});
        rows.push_back(head);
        for (const auto& r : result.racers) {
            std::string total = r.knockedOut ? "Knocked Out"
                                : r.finished ? LapTime(r.totalTime)
                                             : "Running...";
            std::vector<std::string> row = {std::to_string(r.position), r.name + (r.player ? " *" : ""),
                                            r.vehicle, LapTime(r.bestLap), total};
            if (speedTrap) row.push_back(Fixed(r.speedRecord, 0));
            if (drift) row.insert(row.end(), {FormatN0(r.driftPoints), MedalName(r.medal)});
            rows.push_back(std::move(row));
        }
        PrintTable(rows, out);
        out << (result.playerDrove ? "\n* the player's car\n" : "\n* the player's car, driven by the computer\n");
        if (!result.ended)
            out << "The race did not end within " << Fixed(result.raceSeconds, 0) << " s of race time.\n";
    }
    err << Fixed(result.raceSeconds, 1) << " race seconds in " << Fixed(wall, 2) << " s wall, "
        << Fixed(cpu, 2) << " s CPU (" << Fixed(wall > 0 ? result.raceSeconds / wall : 0, 0)
        << "x real time), start-up " << Fixed(result.startupSeconds, 2) << " s, " << result.racers.size()
        << (result.racers.size() == 1 ? " racer\n" : " racers\n");
}

}  // namespace nl
