/*
 * Turns a track's JSON into a checked TrackDefinition and explains the first thing wrong with it.
 * ReadTrackFile bounds the text's size and nesting, parses it, hands the document to
 * ParseTrackJson and then builds a TrackLine to test the geometry. ParseTrackJson drives a
 * TrackReader, whose checks return false on a problem and keep the first message, so chains of
 * checks stop there. Optional keys that are absent leave the defaults of the definition's structs
 * untouched, so the output is reset before reading starts. The surface table at the top is also
 * used by TrackLine::Build.
 */
#include "content/track_definition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>

#include "content/track_line.h"
#include "platform/scene/field_traits.h"

namespace nl {

// The order matters: TrackLine::Build stores a surface as its index in this list, so Asphalt is 0,
// Dirt 1 and Grass 2. The list is made on the first call and lives until the program ends.
const std::vector<TrackSurface>& TrackSurfaces() {
    static const std::vector<TrackSurface> surfaces = {
        {"Asphalt", "PhysicMaterials/Asphalt", SurfaceManager::SurfaceType::OnRoad, false},
        {"Dirt", "PhysicMaterials/Dirt", SurfaceManager::SurfaceType::OffRoad, false},
        {"Grass", "PhysicMaterials/Grass", SurfaceManager::SurfaceType::OffRoad, true},
    };
    return surfaces;
}

// The match is exact, so "asphalt" finds nothing. The pointer leads into the static list and stays
// valid after the call.
const TrackSurface* FindTrackSurface(std::string_view name) {
    for (const TrackSurface& s : TrackSurfaces())
        if (name == s.name) return &s;
    return nullptr;
}

namespace {

// Gives the quoted names for error messages: "Asphalt", "Dirt", "Grass". The separator goes in
// front of a name once the output is no longer empty.
std::string SurfaceNames() {
    std::string out;
    for (const TrackSurface& s : TrackSurfaces())
        out += (out.empty() ? "\"" : ", \"") + std::string(s.name) + "\"";
    return out;
}

// %g keeps six significant digits and drops trailing zeros, so limits read as 0.5 or 5000 rather
// than 5000.000000.
std::string Number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

// Reads one document, stopping at the first problem. Every check names the JSON pointer of the value.
class TrackReader {
  public:
    explicit TrackReader(std::string label) : label_(std::move(label)) {}

    // An empty message means no failure. Fail always writes at least its separators, so a recorded
    // problem can never look like success.
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    // Only the first message is kept; later calls leave it alone. The result is always false, so a
    // check can report and leave with "return Fail(...)". The document's root has an empty
    // pointer, which is shown as "/".
    bool Fail(const std::string& path, const std::string& message) {
        if (error_.empty()) error_ = label_ + ": " + (path.empty() ? "/" : path) + ": " + message;
        return false;
    }

    // Only the listed keys may appear.
    bool Keys(const Json& object, const std::string& path, std::initializer_list<const char*> allowed) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool known = false;
            for (const char* key : allowed) known = known || it.key() == key;
            if (!known) return Fail(detail::ChildPath(path, it.key()), "unknown key \"" + it.key() + "\"");
        }
        return true;
    }

    // A finite number in [lo, hi]; `required` fails when the key is absent, otherwise `value` is kept.
    bool Real(const Json& object, const char* key, const std::string& path, double lo, double hi,
              bool required, double& value, const char* unit = "") {
        const std::string at = detail::ChildPath(path, key);
        // An absent optional key counts as success and leaves the caller's default in place.
        if (!object.contains(key)) return required ? Fail(at, "missing (a number is required)") : true;
        const Json& j = object[key];
        if (!j.is_number()) return Fail(at, "expected a number, got " + detail::JsonKind(j));
        double v = j.get<double>();
        // A document built in code can hold a NaN, which would slip through the range test below
        // because both comparisons with it are false.
        if (!std::isfinite(v)) return Fail(at, "expected a finite number");
        if (v < lo || v > hi)
            return Fail(at, Number(v) + std::string(unit) + " is out of range (" + Number(lo) + " to " +
                                Number(hi) + std::string(unit) + ")");
        // Written only after every check has passed, so a refused number never reaches the
        // definition.
        value = v;
        return true;
    }

    // Every whole number read here is optional. A number written as 4.0 is stored by the parser as
    // floating point and is refused, even though its value is whole.
    bool Integer(const Json& object, const char* key, const std::string& path, int lo, int hi, int& value) {
        const std::string at = detail::ChildPath(path, key);
        if (!object.contains(key)) return true;
        const Json& j = object[key];
        if (!j.is_number_integer()) return Fail(at, "expected a whole number, got " + detail::JsonKind(j));
        // The number as written goes into the message: one past what a long long holds is still the
        // player's number, not some clamped stand-in for it.
        const bool huge = j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(hi);
        // A huge value is replaced by hi + 1 so that it fails the range test without being
        // converted to a signed type, where it could wrap to a negative. With hi = 8 and 20 in the
        // file, v is 9, but the message prints 20.
        const long long v = huge ? hi + 1LL : j.get<long long>();
        if (v < lo || v > hi)
            return Fail(at, (huge ? std::to_string(j.get<uint64_t>()) : std::to_string(v)) +
                                " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) +
                                ")");
        // The bounds are ints and v lies between them, so the cast loses nothing.
        value = static_cast<int>(v);
        return true;
    }

    // `required` is about the key being there and `allowEmpty` about its text: an optional key
    // that is present must still pass the empty test unless that is allowed.
    bool Text(const Json& object, const char* key, const std::string& path, bool required, bool allowEmpty,
              std::string& value) {
        const std::string at = detail::ChildPath(path, key);
        if (!object.contains(key)) return required ? Fail(at, "missing (a string is required)") : true;
        const Json& j = object[key];
        if (!j.is_string()) return Fail(at, "expected a string, got " + detail::JsonKind(j));
        std::string v = j.get<std::string>();
        if (!allowEmpty && v.empty()) return Fail(at, "must not be empty");
        value = std::move(v);
        return true;
    }

    bool Flag(const Json& object, const char* key, const std::string& path, bool& value) {
        const std::string at = detail::ChildPath(path, key);
        if (!object.contains(key)) return true;
        const Json& j = object[key];
        if (!j.is_boolean()) return Fail(at, "expected true or false, got " + detail::JsonKind(j));
        value = j.get<bool>();
        return true;
    }

    // On entry `value` holds the default or inherited surface. It seeds `name`, so an absent key
    // sends that same name through the lookup, and an unknown one would be reported at this key's
    // path.
    bool Surface(const Json& object, const char* key, const std::string& path, std::string& value) {
        std::string name = value;
        if (!Text(object, key, path, false, false, name)) return false;
        if (!FindTrackSurface(name))
            return Fail(detail::ChildPath(path, key),
                        "unknown surface \"" + name + "\" (known: " + SurfaceNames() + ")");
        value = name;
        return true;
    }

    // Fills only the keys that are present, over the defaults in `race`.
    bool Race(const Json& j, const std::string& path, TrackRaceSettings& race) {
        if (!j.is_object()) return Fail(path, "expected an object, got " + detail::JsonKind(j));
        if (!Keys(j, path,
                  {"laps", "racers", "gridSize", "playerCar", "opponentCars", "rewards", "checkpoints",
                   "speedTraps", "cameras"}))
            return false;
        // gridSize has to come first, since its value is the upper bound for racers. With a
        // gridSize of 3, "racers": 4 fails as out of range (1 to 3).
        if (!Integer(j, "gridSize", path, 1, 8, race.gridSize) ||
            !Integer(j, "laps", path, 1, 8, race.laps) ||
            !Integer(j, "racers", path, 1, race.gridSize, race.racers) ||
            !Text(j, "playerCar", path, false, false, race.playerCar) ||
            !Integer(j, "speedTraps", path, 1, 6, race.speedTraps))
            return false;
        // The default of 0, which asks for automatic spacing, can only be had by leaving the key
        // out: a written 0 is below the minimum of 2. The same goes for cameras and its minimum of
        // 6.
        if (j.contains("checkpoints") && !Integer(j, "checkpoints", path, 2, 12, race.checkpoints))
            return false;
        if (j.contains("cameras") && !Integer(j, "cameras", path, 6, 12, race.cameras)) return false;
        // The default number of racers may not fit a smaller grid. With only "gridSize": 2 given,
        // the default of 4 racers drops to 2 instead of failing over a key the file never
        // mentions.
        if (!j.contains("racers")) race.racers = std::min(race.racers, race.gridSize);
        if (j.contains("opponentCars")) {
            const Json& list = j["opponentCars"];
            const std::string at = path + "/opponentCars";
            if (!list.is_array())
                return Fail(at, "expected a list of template paths, got " + detail::JsonKind(list));
            // A list in the file replaces the default opponents instead of adding to them, so an
            // empty list leaves none.
            race.opponentCars.clear();
            for (size_t i = 0; i < list.size(); ++i) {
                if (!list[i].is_string() || list[i].get<std::string>().empty())
                    return Fail(detail::ChildPath(at, i),
                                "expected a template path, got " + detail::JsonKind(list[i]));
                race.opponentCars.push_back(list[i].get<std::string>());
            }
        }
        if (j.contains("rewards")) {
            const Json& list = j["rewards"];
            const std::string at = path + "/rewards";
            if (!list.is_array())
                return Fail(at, "expected a list of rewards, got " + detail::JsonKind(list));
            // As with the opponents, the file's list replaces all the default rewards.
            race.rewards.clear();
            for (size_t i = 0; i < list.size(); ++i) {
                const std::string item = detail::ChildPath(at, i);
                if (!list[i].is_object())
                    return Fail(item, "expected an object, got " + detail::JsonKind(list[i]));
                // Each entry starts from a fresh reward, so keys left out mean no currency and no
                // unlock, not the values of the entry before.
                TrackReward reward;
                if (!Keys(list[i], item, {"currency", "vehicleUnlock", "trackUnlock"}) ||
                    !Integer(list[i], "currency", item, 0, 100000000, reward.currency) ||
                    !Text(list[i], "vehicleUnlock", item, false, true, reward.vehicleUnlock) ||
                    !Text(list[i], "trackUnlock", item, false, true, reward.trackUnlock))
                    return false;
                race.rewards.push_back(std::move(reward));
            }
        }
        return true;
    }

    // Reads one control point; `surfaceSoFar` is the surface the previous point ended up with, or
    // the road's own for the first.
    bool Point(const Json& j, const std::string& path, const std::string& surfaceSoFar, TrackPoint& p) {
        if (!j.is_object())
            return Fail(path, "expected a point {\"x\", \"z\", \"elevation\", \"width\"}, got " +
                                  detail::JsonKind(j));
        if (!Keys(j, path, {"x", "z", "elevation", "width", "bank", "surface", "hairpin"})) return false;
        // Must be set before Surface runs, which keeps this name when the point has no "surface"
        // key.
        p.surface = surfaceSoFar;
        // The chain stops at the first failure. Position, elevation and width are required
        // although TrackPoint has defaults for them; bank, surface and hairpin may be left out.
        return Real(j, "x", path, -5000, 5000, true, p.x, " m") &&
               Real(j, "z", path, -5000, 5000, true, p.z, " m") &&
               Real(j, "elevation", path, -1000, 1000, true, p.elevation, " m") &&
               Real(j, "width", path, 4, 40, true, p.width, " m") &&
               Real(j, "bank", path, -30, 30, false, p.bank, "°") && Surface(j, "surface", path, p.surface) &&
               Flag(j, "hairpin", path, p.hairpin);
    }

  private:
    std::string label_;
    std::string error_;
};

}  // namespace

// `out` is reset first and filled as reading goes on, so after a failure it holds whatever was
// read up to that point. Use it only when the result is true.
bool ParseTrackJson(const Json& doc, std::string label, TrackDefinition& out, std::string& error) {
    out = TrackDefinition{};
    out.label = label;
    TrackReader r(std::move(label));
    // Every way out goes through here, which also empties `error` on success so that no old
    // message stays behind.
    auto finish = [&]() {
        error = r.error();
        return !r.failed();
    };
    if (!doc.is_object()) {
        r.Fail("", "expected a track {\"name\": ..., \"points\": [...]}, got " + detail::JsonKind(doc));
        return finish();
    }
    // Unknown keys are checked before anything else, so a misspelt "nmae" is reported as an
    // unknown key rather than as a missing name.
    if (!r.Keys(doc, "",
                {"name", "description", "roadSurface", "vergeSurface", "vergeWidth", "barrierHeight", "race",
                 "points"}) ||
        !r.Text(doc, "name", "", true, false, out.name) ||
        !r.Text(doc, "description", "", false, true, out.description) ||
        !r.Surface(doc, "roadSurface", "", out.roadSurface) ||
        !r.Surface(doc, "vergeSurface", "", out.vergeSurface) ||
        !r.Real(doc, "vergeWidth", "", 0, 10, false, out.vergeWidth, " m") ||
        !r.Real(doc, "barrierHeight", "", 0.5, 5, false, out.barrierHeight, " m"))
        return finish();
    // The name becomes a scene name and a suffix of stored keys: printable, no path separators.
    for (unsigned char c : out.name)
        if (c < 0x20 || c == '/' || c == '\\') {
            // The loop reads bytes as unsigned, so the bytes of UTF-8 letters, 0x80 and up, do not
            // count as below 0x20 and accented names pass.
            r.Fail("/name", "must not contain control characters or slashes");
            return finish();
        }
    if (doc.contains("race") && !r.Race(doc["race"], "/race", out.race)) return finish();
    if (!doc.contains("points")) {
        r.Fail("/points", "missing (a list of at least 4 points is required)");
        return finish();
    }
    const Json& points = doc["points"];
    if (!points.is_array()) {
        r.Fail("/points", "expected a list of points, got " + detail::JsonKind(points));
        return finish();
    }
    if (points.size() < 4) {
        r.Fail("/points", "a closed track needs at least 4 points, got " + std::to_string(points.size()));
        return finish();
    }
    if (points.size() > static_cast<size_t>(TrackLine::kMaxPoints)) {
        r.Fail("/points", std::to_string(points.size()) + " points is more than the " +
                              std::to_string(TrackLine::kMaxPoints) + " a track may have");
        return finish();
    }
    // Carries the surface from point to point. With an Asphalt road and "Dirt" on point 2, points
    // 0 and 1 are Asphalt and point 2 onwards is Dirt until another name turns up. It does not
    // carry from the last point round to point 0.
    std::string surface = out.roadSurface;
    for (size_t i = 0; i < points.size(); ++i) {
        TrackPoint p;
        const std::string at = detail::ChildPath("/points", i);
        if (!r.Point(points[i], at, surface, p)) return finish();
        surface = p.surface;
        // Points that coincide would give TrackLine::Build knots with no gap between them, and its
        // spline divides by those gaps. Distance is taken on the ground only, so a difference in
        // elevation does not keep two points apart.
        if (!out.points.empty()) {
            const TrackPoint& q = out.points.back();
            if (std::hypot(p.x - q.x, p.z - q.z) < 1.0)
                r.Fail(at, "less than 1 m from point " + std::to_string(i - 1) + " on the ground");
        }
        if (r.failed()) return finish();
        out.points.push_back(std::move(p));
    }
    // The loop above compares neighbours in the list only; this covers the pair that closes the
    // loop.
    if (std::hypot(out.points.front().x - out.points.back().x, out.points.front().z - out.points.back().z) <
        1.0)
        r.Fail(detail::ChildPath("/points", points.size() - 1),
               "less than 1 m from point 0 on the ground (the line closes by itself; do not repeat the first "
               "point)");
    return finish();
}

namespace {

// A parsed document takes tens of bytes per byte of text at worst (a list of empty objects), and more
// when nested deeply; the largest track the reader accepts, pretty-printed, is under 1 MB and four levels
// deep. These bounds keep reading any file at all to a bounded amount of memory.
constexpr size_t kMaxFileBytes = 4u << 20;
constexpr int kMaxDepth = 16;

// The deepest nesting of lists and objects in a JSON text, brackets inside strings aside. A scan of the
// text rather than a parser callback: the parser's callback mode is quadratic on long lists of objects.
int NestingDepth(const std::string& text) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        // Inside a string only its end matters. A backslash makes the next character be skipped,
        // so an escaped quote does not end the string and brackets after it are still not counted.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            // Stray closing brackets can take this below zero. That does no harm here, as such a
            // text is turned down by the parser afterwards.
            --depth;
        }
    }
    return deepest;
}

}  // namespace

// The checks run from cheap to costly: size, nesting, syntax, fields, geometry. Each one limits
// what the next has to handle, so their order must stay.
bool ReadTrackFile(const std::filesystem::path& file, TrackDefinition& out, std::string& error) {
    out = TrackDefinition{};
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    // Read in chunks rather than asking for the size first, so pipes and the like are bounded too.
    std::string text;
    char chunk[65536];
    // The last read usually comes up short and fails, yet still delivers bytes, hence the gcount
    // test. A file of 70000 bytes arrives as 65536 and then 4464; the read after that delivers
    // none and ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(in.gcount()));
        // Tested after each chunk, so the text never grows more than one chunk past the limit.
        if (text.size() > kMaxFileBytes) {
            error = file.string() + ": larger than the " + std::to_string(kMaxFileBytes >> 20) +
                    " MB a track file may be";
            return false;
        }
    }
    if (NestingDepth(text) > kMaxDepth) {
        error = file.string() + ": nested more than " + std::to_string(kMaxDepth) +
                " levels deep; a track file is a few levels of objects and lists";
        return false;
    }
    Json doc;
    try {
        doc = Json::parse(text);
    } catch (const Json::exception& e) {  // syntax errors, and numbers too large for a double
        error = file.string() + ": not valid JSON (" + e.what() + ")";
        return false;
    }
    if (!ParseTrackJson(doc, file.string(), out, error)) return false;
    // This line exists only for its checks and is dropped on return; `out` keeps the control
    // points, not the stations.
    TrackLine line;
    return line.Build(out, &error);
}

}  // namespace nl
