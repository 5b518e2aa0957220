/*
 * Turns the control points of a track into a closed row of evenly spaced stations and refuses
 * lines that cannot be driven or built. Build samples a spline finely, walks the samples by arc
 * length to place the stations, then derives directions and curvature from neighbouring stations
 * and ends with Check. Check looks for steep grades, tight bends and places where the road meets
 * itself. A failure in either leaves the line without stations, so the queries are meant for a
 * line that Build accepted. Indices and distances wrap round the loop throughout, as the last
 * station is followed by the first.
 */
#include "content/track_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace nl {

namespace {

// The spline works in double precision: a few kilometres of loop summed in floats drift by centimetres.
struct D3 {
    // y is the height; x and z span the ground.
    double x = 0, y = 0, z = 0;
};
D3 operator+(D3 a, D3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
D3 operator-(D3 a, D3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
D3 operator*(D3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Length(D3 a) {
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
D3 Lerp(D3 a, D3 b, double t) {
    return a + (b - a) * t;
}
// Narrowing to float happens here, once the double precision work on a position or direction is
// done.
Vector3 ToVector(D3 a) {
    return Vector3(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z));
}

// Centripetal Catmull-Rom (Barry and Goldman's pyramid) on the segment p1..p2, at knot t in [t1, t2].
D3 CentripetalPoint(D3 p0, D3 p1, D3 p2, D3 p3, double t0, double t1, double t2, double t3, double t) {
    // Each level blends two results of the level before. At t = t1 the blends a1, a2 and b1 all
    // equal p1 and b2 has no weight, so the curve passes through p1, and likewise through p2 at
    // t2. The four knots must increase strictly, since their gaps are divisors.
    D3 a1 = p0 * ((t1 - t) / (t1 - t0)) + p1 * ((t - t0) / (t1 - t0));
    D3 a2 = p1 * ((t2 - t) / (t2 - t1)) + p2 * ((t - t1) / (t2 - t1));
    D3 a3 = p2 * ((t3 - t) / (t3 - t2)) + p3 * ((t - t2) / (t3 - t2));
    D3 b1 = a1 * ((t2 - t) / (t2 - t0)) + a2 * ((t - t0) / (t2 - t0));
    D3 b2 = a2 * ((t3 - t) / (t3 - t1)) + a3 * ((t - t1) / (t3 - t1));
    return b1 * ((t2 - t) / (t2 - t1)) + b2 * ((t - t1) / (t2 - t1));
}

// Runs from 0 to 1 with no slope at either end, so values blended with it do not kink at the
// control points. For example, 0.25 gives 0.15625 and 0.5 gives 0.5.
double SmoothStep(double u) {
    return u * u * (3 - 2 * u);
}

// Brings a difference of two headings into -π..π. Turning from 175° to -175° gives -350°, which
// becomes the real turn of 10°.
double WrapAngle(double a) {
    while (a > Mathf::PI) a -= 2 * Mathf::PI;
    while (a < -Mathf::PI) a += 2 * Mathf::PI;
    return a;
}

std::string Fixed(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", v);
    return buffer;
}

// The cap keeps the text within the buffer and covers the infinite grade of a rise over no ground
// at all. A grade of 0.253 prints as 25.3 %.
std::string Percent(double grade) {
    if (!std::isfinite(grade) || grade > 100) return "more than 10000 %";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f %%", grade * 100);
    return buffer;
}

// %g rounds to six digits, which hides float noise: a limit of 0.3f would print as 30 %, not
// 30.0000012 %.
std::string Limit() {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g %%", static_cast<double>(TrackLine::kMaxGrade) * 100);
    return buffer;
}

std::string Fail(const TrackDefinition& def, const std::string& path, const std::string& message) {
    return def.label + ": " + path + ": " + message;
}

// One sample of the spline. `segment` is the control point it starts from, which links the sample
// back to the widths, banks and surfaces.
struct FinePoint {
    D3 p;
    int segment;
    double u;  // 0..1 along the segment, in spline parameter
};

}  // namespace

// Points across the road towards its right edge, tilted by the bank. `right` is level and of unit
// length, so the result is too: a bank of 30° gives 0.866 of right plus 0.5 of up.
Vector3 TrackStation::lateral() const {
    const float b = bank * Mathf::Deg2Rad;
    return right * std::cos(b) + Vector3::up * std::sin(b);
}

// The order of the cross product matters: forward along z and lateral along x give +y, out of the
// road's surface, and swapping them would point it down.
Vector3 TrackStation::normal() const {
    return Vector3::Cross(forward, lateral()).normalized();
}

Quaternion TrackStation::rotation() const {
    return Quaternion::LookRotation(forward, normal());
}

// C++ keeps the sign of a remainder, so n is added and the remainder taken again: with 100
// stations, k = -1 gives -1, then 99. n is a divisor, so the line must have been built.
const TrackStation& TrackLine::station(int k) const {
    const int n = count();
    return stations_[static_cast<size_t>(((k % n) + n) % n)];
}

// The shorter way round. On a loop of 1000 m, 10 and 990 differ by 980, but the answer is 20.
float TrackLine::LoopDistance(float a, float b) const {
    float d = std::fmod(std::fabs(a - b), length_);
    return std::min(d, length_ - d);
}

// Accepts any finite distance, negative or beyond one lap, and blends the two stations around it.
TrackStation TrackLine::At(float s) const {
    float w = std::fmod(s, length_);
    if (w < 0) w += length_;
    const float f = w / spacing_;
    // Rounding in the division can push f up to the number of stations; the cap keeps k on the
    // last one, and the clamp then puts t at the end of the gap.
    const int k = std::min(static_cast<int>(f), count() - 1);
    const float t = std::clamp(f - static_cast<float>(k), 0.0f, 1.0f);
    const TrackStation& a = station(k);
    // After the last station this wraps to the first, which closes the gap at the start line.
    const TrackStation& b = station(k + 1);
    TrackStation out = a;  // surface and segment from the station at or before s, as the road's mesh has them
    out.s = w;
    out.position = Vector3::LerpUnclamped(a.position, b.position, t);
    // A blend of two unit vectors is shorter than one wherever they differ, so directions are
    // brought back to unit length.
    out.forward = Vector3::LerpUnclamped(a.forward, b.forward, t).normalized();
    out.right = Vector3::LerpUnclamped(a.right, b.right, t).normalized();
    out.width = a.width + (b.width - a.width) * t;
    out.bank = a.bank + (b.bank - a.bank) * t;
    out.curvature = a.curvature + (b.curvature - a.curvature) * t;
    return out;
}

// The steps depend on one another: cheap limits on the control points, fine samples, stations,
// directions, curvature, then Check. An earlier result is dropped at the start, and `error` may be
// null.
bool TrackLine::Build(const TrackDefinition& def, std::string* error) {
    stations_.clear();
    length_ = 0;
    vergeWidth_ = static_cast<float>(def.vergeWidth);
    auto fail = [&](const std::string& path, const std::string& message) {
        if (error) *error = Fail(def, path, message);
        stations_.clear();
        return false;
    };
    samples_ = 0;
    const size_t points = def.points.size();
    // Repeats the limits of ParseTrackJson, so that a definition filled in another way meets them
    // too; the spline needs its neighbours and the sampling its bound.
    if (points < 4)
        return fail("/points", "a closed track needs at least 4 points, got " + std::to_string(points));
    if (points > static_cast<size_t>(kMaxPoints))
        return fail("/points", std::to_string(points) + " points is more than the " +
                                   std::to_string(kMaxPoints) + " a track may have");
    const int n = static_cast<int>(points);
    std::vector<D3> p(static_cast<size_t>(n));
    // The elevation becomes y, so the order differs from the fields of TrackPoint.
    for (int i = 0; i < n; ++i) p[i] = {def.points[i].x, def.points[i].elevation, def.points[i].z};
    // Wraps in both directions: P(-1) is the last control point and P(n) the first.
    auto P = [&](int i) { return p[static_cast<size_t>(((i % n) + n) % n)]; };

    // The spline passes through every control point, so it is never shorter than the polygon joining them.
    // A polygon over the limit is refused before anything is sampled: sampling a line thousands of
    // kilometres long would take gigabytes only to say no. The margin covers rounding; what passes is
    // sampled by chord length, so the samples stay within a few per point and a few per metre of limit.
    double polygon = 0;
    for (int i = 0; i < n; ++i) polygon += Length(P(i + 1) - P(i));
    // Written as a negated comparison so that a NaN length is refused as well.
    if (!(polygon <= kMaxLength * 1.0001))
        return fail("/points", "the track is at least " + Fixed(polygon / 1000) +
                                   " km long; a track may be at most " + Fixed(kMaxLength / 1000) + " km");
    // Too steep to drive, said of the control points themselves: an elevation spike bends the smoothed
    // line into knots, and what it then runs into (a tight bend, a low bridge) would be the wrong news.
    for (int i = 0; i < n; ++i) {
        const TrackPoint& from = def.points[static_cast<size_t>(i)];
        const TrackPoint& to = def.points[static_cast<size_t>((i + 1) % n)];
        const double run = std::hypot(to.x - from.x, to.z - from.z);
        const double rise = to.elevation - from.elevation;
        // Multiplying by the run instead of dividing by it also catches a rise over no ground. A
        // rise of 12 m over 40 m is a grade of 0.3. The message names the point at the far end, so
        // the closing stretch is reported at point 0.
        if (std::fabs(rise) > kMaxGrade * run)
            return fail("/points/" + std::to_string((i + 1) % n) + "/elevation",
                        std::string("the road ") + (rise > 0 ? "climbs " : "falls ") +
                            Fixed(std::fabs(rise)) + " m over the " + Fixed(run) + " m from point " +
                            std::to_string(i) + ", a grade of " +
                            Percent(run > 0 ? std::fabs(rise) / run : Mathf::Infinity) +
                            "; no car can drive a slope steeper than " + Limit());
    }
    auto segmentSteps = [&](int i) {
        // About one sample every 0.25 m of chord, but at least 16: 10 m gives 40 samples, while 3
        // m would give 12 and is raised to 16.
        return std::max(16, static_cast<int>(std::ceil(Length(P(i + 1) - P(i)) / 0.25)));
    };
    // Starts at 1 for the extra sample that closes the loop.
    size_t samples = 1;
    for (int i = 0; i < n; ++i) samples += static_cast<size_t>(segmentSteps(i));

    // A fine polyline through every segment, dense enough that its length is the spline's to millimetres.
    std::vector<FinePoint> fine;
    fine.reserve(samples);
    for (int i = 0; i < n; ++i) {
        const D3 p0 = P(i - 1), p1 = P(i), p2 = P(i + 1), p3 = P(i + 2);
        const double t0 = 0;
        // Knot gaps are the square roots of the chords, which makes the spline centripetal and
        // keeps a segment from forming cusps or loops when distances vary. Chords of 100, 25 and
        // 100 m give knots 0, 10, 15 and 25.
        const double t1 = t0 + std::sqrt(Length(p1 - p0));
        const double t2 = t1 + std::sqrt(Length(p2 - p1));
        const double t3 = t2 + std::sqrt(Length(p3 - p2));
        const int steps = segmentSteps(i);
        for (int k = 0; k < steps; ++k) {
            // u stops short of 1, because the end of this segment is the first sample of the next
            // and must not appear twice.
            const double u = static_cast<double>(k) / steps;
            fine.push_back({CentripetalPoint(p0, p1, p2, p3, t0, t1, t2, t3, t1 + (t2 - t1) * u), i, u});
        }
    }
    fine.push_back({fine.front().p, n, 0});  // closes the loop
    samples_ = static_cast<int>(fine.size());
    std::vector<double> along(fine.size(), 0.0);
    // along[k] is the distance travelled from the start to sample k, so it never decreases. The
    // search for stations below relies on that.
    for (size_t k = 1; k < fine.size(); ++k) along[k] = along[k - 1] + Length(fine[k].p - fine[k - 1].p);
    const double total = along.back();
    // The curve can be longer than the polygon tested earlier, so the limit is applied again to
    // the real length.
    if (!(total <= kMaxLength))
        return fail("/points", "the track is " + Fixed(total / 1000) + " km long; a track may be at most " +
                                   Fixed(kMaxLength / 1000) + " km");

    // Even stations by arc length.
    const int count = std::max(8, static_cast<int>(std::lround(total / kSpacing)));
    // The count is rounded first and the loop shared out evenly, so no odd gap is left at the
    // start line. For a target of 1 m, a loop of 1000.4 m gets 1000 stations 1.0004 m apart.
    const double ds = total / count;
    length_ = static_cast<float>(total);
    spacing_ = static_cast<float>(ds);
    stations_.resize(static_cast<size_t>(count));
    std::vector<D3> centre(static_cast<size_t>(count));
    // Never moves back, as s only grows; the whole search is one walk along the samples.
    size_t j = 0;
    for (int k = 0; k < count; ++k) {
        const double s = k * ds;
        while (j + 2 < fine.size() && along[j + 1] <= s) ++j;
        const double span = along[j + 1] - along[j];
        const double t = span > 0 ? std::clamp((s - along[j]) / span, 0.0, 1.0) : 0.0;
        const FinePoint& a = fine[j];
        const FinePoint& b = fine[j + 1];
        // Across a segment's end, b belongs to the next segment and its u is 0. Blending towards
        // that would run backwards, so 1 is used: halfway from a.u = 0.975 gives 0.9875.
        const double uEnd = b.segment == a.segment ? b.u : 1.0;
        const double u = a.u + (uEnd - a.u) * t;
        const int seg = a.segment;
        centre[static_cast<size_t>(k)] = Lerp(a.p, b.p, t);

        const TrackPoint& from = def.points[static_cast<size_t>(seg)];
        const TrackPoint& to = def.points[static_cast<size_t>((seg + 1) % n)];
        const double w = SmoothStep(u);
        TrackStation& st = stations_[static_cast<size_t>(k)];
        st.s = static_cast<float>(s);
        st.position = ToVector(centre[static_cast<size_t>(k)]);
        st.width = static_cast<float>(from.width + (to.width - from.width) * w);
        st.bank = static_cast<float>(from.bank + (to.bank - from.bank) * w);
        st.segment = seg;
        // A flagged control point marks the segments on both sides of it, since the bend spreads
        // over both.
        st.hairpin = from.hairpin || to.hairpin;
        // The surface is not blended: it changes at the control point. An unknown name stays at
        // index 0, the first entry of the table.
        st.surface = 0;
        const auto& surfaces = TrackSurfaces();
        for (size_t m = 0; m < surfaces.size(); ++m)
            if (from.surface == surfaces[m].name) st.surface = static_cast<int>(m);
    }

    // Directions from the neighbours, and curvature from the heading's change over a couple of metres.
    auto C = [&](int k) { return centre[static_cast<size_t>(((k % count) + count) % count)]; };
    std::vector<double> heading(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        // Uses the stations on both sides, so the direction is centred on this one, also across
        // the start line.
        D3 d = C(k + 1) - C(k - 1);
        double len = Length(d);
        if (!(len > 0))
            return fail("/points", "the line doubles back on itself near point " +
                                       std::to_string(stations_[static_cast<size_t>(k)].segment));
        TrackStation& st = stations_[static_cast<size_t>(k)];
        st.forward = ToVector(d * (1 / len));
        double level = std::hypot(d.x, d.z);
        if (!(level > 1e-9))
            return fail("/points", "the line stands vertical near point " + std::to_string(st.segment));
        // Level whatever the slope, and without the bank, which lateral() adds. Driving towards +z
        // gives a right of +x.
        st.right = Vector3(static_cast<float>(d.z / level), 0, static_cast<float>(-d.x / level));
        // Zero towards +z and growing towards +x, so a right-hand bend has positive curvature.
        heading[static_cast<size_t>(k)] = std::atan2(d.x, d.z);
    }
    // Number of stations covering about 2 m, and never 0, as it is part of a divisor below.
    // Measuring over a longer stretch evens out small wobbles in the heading.
    const int w = std::max(1, static_cast<int>(std::lround(2.0 / ds)));
    for (int k = 0; k < count; ++k) {
        double turn = WrapAngle(heading[static_cast<size_t>((k + w) % count)] -
                                heading[static_cast<size_t>(((k - w) % count + count) % count)]);
        // Turn divided by the distance it took, from w stations before to w after. With w = 2 and
        // stations 1 m apart, a turn of 0.1 rad over 4 m is 0.025 per metre, a radius of 40 m.
        stations_[static_cast<size_t>(k)].curvature = static_cast<float>(turn / (2 * w * ds));
    }
    // Comes last because it reads the directions, curvature, width and bank set above.
    return Check(def, error);
}

// Although const, a failure empties the stations, so a refused line cannot be used by mistake. The
// messages quote stations, but are complete before `fail` clears them.
bool TrackLine::Check(const TrackDefinition& def, std::string* error) const {
    auto fail = [&](const std::string& path, const std::string& message) {
        if (error) *error = Fail(def, path, message);
        const_cast<TrackLine*>(this)->stations_.clear();
        return false;
    };
    // The smoothed line between gentle control points can still steepen where the grade changes sharply.
    for (const TrackStation& st : stations_) {
        const float level = std::hypot(st.forward.x, st.forward.z);
        const float grade = level > 0 ? std::fabs(st.forward.y) / level : Mathf::Infinity;
        if (grade > kMaxGrade)
            return fail("/points/" + std::to_string(st.segment) + "/elevation",
                        "the road " + std::string(st.forward.y > 0 ? "climbs" : "falls") + " at " +
                            Percent(grade) + " after this point (" + Fixed(st.s) +
                            " m from the start); no car can drive a "
                            "slope steeper than " +
                            Limit());
    }
    // A bend tighter than the corridor is wide folds the inside barrier over itself.
    for (const TrackStation& st : stations_) {
        // The inside edge folds when the radius is smaller than the reach, that is when curvature
        // times reach exceeds 1. A radius of 10 m with a reach of 11 m gives 1.1 and fails.
        // Stations marked as hairpins are held to this too.
        const float reach = HalfCorridor(st) + 0.5f;
        if (std::fabs(st.curvature) * reach > 1.0f)
            return fail("/points/" + std::to_string(st.segment),
                        "the bend here is too tight for the road: its radius is " +
                            Fixed(1.0 / std::fabs(st.curvature)) +
                            " m, but the road, its verge and barrier reach " + Fixed(reach) +
                            " m to the inside");
    }

    // The road meeting itself: two stretches far apart along the loop whose corridors overlap on the
    // ground. That is a bridge when one passes high enough over the other, and an error otherwise.
    const int step = std::max(1, static_cast<int>(std::lround(2.0f / spacing_)));
    float widest = 0;
    for (const TrackStation& st : stations_) widest = std::max(widest, HalfCorridor(st));
    // Stretches closer than this along the loop are near each other by nature and are not
    // compared. A widest half corridor of 8 m gives 60 m, one of 12 m gives 72 m.
    const float apart = std::max(60.0f, 6 * widest);
    // Two corridors overlap only when their centres are closer than twice the widest half, so a
    // cell of that size means the nine cells around a station hold every candidate.
    const float cell = 2 * widest;
    // Packs both cell numbers into one key. floor keeps cells on either side of zero apart, and
    // the mask stops a negative cz from spilling into the half that holds cx.
    auto key = [&](const Vector3& v) {
        long long cx = static_cast<long long>(std::floor(v.x / cell));
        long long cz = static_cast<long long>(std::floor(v.z / cell));
        return (cx << 32) ^ (cz & 0xffffffffLL);
    };
    std::unordered_map<long long, std::vector<int>> grid;
    for (int k = 0; k < count(); k += step)
        grid[key(stations_[static_cast<size_t>(k)].position)].push_back(k);
    for (int a = 0; a < count(); a += step) {
        const TrackStation& sa = stations_[static_cast<size_t>(a)];
        const long long cx = static_cast<long long>(std::floor(sa.position.x / cell));
        const long long cz = static_cast<long long>(std::floor(sa.position.z / cell));
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dz = -1; dz <= 1; ++dz) {
                // Must build the key exactly as the lambda above does, or neighbouring cells would
                // not be found.
                auto it = grid.find(((cx + dx) << 32) ^ ((cz + dz) & 0xffffffffLL));
                if (it == grid.end()) continue;
                for (int b : it->second) {
                    // Looks at each pair once and skips the station itself.
                    if (b <= a) continue;
                    const TrackStation& sb = stations_[static_cast<size_t>(b)];
                    if (LoopDistance(sa.s, sb.s) < apart) continue;
                    const float d = std::hypot(sa.position.x - sb.position.x, sa.position.z - sb.position.z);
                    if (d >= HalfCorridor(sa) + HalfCorridor(sb)) continue;
                    const TrackStation& upper = sa.position.y >= sb.position.y ? sa : sb;
                    const TrackStation& lower = sa.position.y >= sb.position.y ? sb : sa;
                    // The height between the two centres, less what the bank takes away: the upper
                    // road's low edge hangs down and the lower road's high edge sticks up. With 6
                    // m between centres, a level upper road and a lower half corridor of 8 m
                    // banked 5°, about 5.3 m remain.
                    const float headroom =
                        upper.position.y - lower.position.y -
                        HalfCorridor(upper) * std::sin(std::fabs(upper.bank) * Mathf::Deg2Rad) -
                        HalfCorridor(lower) * std::sin(std::fabs(lower.bank) * Mathf::Deg2Rad);
                    if (headroom >= kBridgeClearance) continue;
                    // Under 2 m the roads are taken to meet on the level, and the later stretch is
                    // named. From 2 m up to the clearance it counts as a low bridge, and the
                    // elevation of the upper road is named.
                    if (headroom < 2.0f)
                        return fail(
                            "/points/" + std::to_string(sb.segment),
                            "the road runs into itself here, at the height of the stretch near point " +
                                std::to_string(sa.segment) + " (" + Fixed(d) + " m apart on the ground)");
                    return fail("/points/" + std::to_string(upper.segment) + "/elevation",
                                "the road passes over the stretch near point " +
                                    std::to_string(lower.segment) + " with " + Fixed(headroom) +
                                    " m of headroom; a bridge needs at least " + Fixed(kBridgeClearance) +
                                    " m");
                }
            }
    }
    return true;
}

// Gives infinity when no station counts, such as a line without bends or one where all of them are
// marked as hairpins and left out.
float TrackLine::MinRadius(bool includeHairpins) const {
    float best = Mathf::Infinity;
    for (const TrackStation& st : stations_) {
        if (st.hairpin && !includeHairpins) continue;
        if (std::fabs(st.curvature) > 0) best = std::min(best, 1.0f / std::fabs(st.curvature));
    }
    return best;
}

// Height gained per metre of ground, the same measure Check uses, taken at its largest, uphill or
// downhill.
float TrackLine::MaxGrade() const {
    float best = 0;
    for (const TrackStation& st : stations_) {
        const float level = std::hypot(st.forward.x, st.forward.z);
        if (level > 0) best = std::max(best, std::fabs(st.forward.y) / level);
    }
    return best;
}

// Gives one speed per station: first the limit set by each bend, then lowered until braking and
// accelerating can follow it.
std::vector<float> TrackLine::SpeedProfile(const DesignCar& car) const {
    const int n = count();
    std::vector<float> v(static_cast<size_t>(n));
    int slowest = 0;
    for (int k = 0; k < n; ++k) {
        const float bend = std::fabs(stations_[static_cast<size_t>(k)].curvature);
        // Cornering takes v² times curvature, which may not exceed the grip: a grip of 8 at a
        // curvature of 0.02 allows 20 m/s. Nearly straight stations get the top speed, which also
        // avoids dividing by zero.
        v[static_cast<size_t>(k)] =
            bend > 1e-6f ? std::min(car.topSpeed, std::sqrt(car.grip / bend)) : car.topSpeed;
        if (v[static_cast<size_t>(k)] < v[static_cast<size_t>(slowest)]) slowest = k;
    }
    // The slowest place cannot get slower, so both passes start from it and go once round.
    const float ds = spacing_;
    for (int i = 1; i <= n; ++i) {  // braking: backwards from the slowest station
        const size_t k = static_cast<size_t>(((slowest - i) % n + n) % n);
        const size_t next = static_cast<size_t>(((slowest - i + 1) % n + n) % n);
        // The highest speed from which the car can still slow to the next station's within one
        // spacing, by v² = v0² + 2ad. With 20 m/s next, braking of 10 and 1 m between stations,
        // that is about 20.5 m/s.
        v[k] = std::min(v[k], std::sqrt(v[next] * v[next] + 2 * car.braking * ds));
    }
    for (int i = 1; i <= n; ++i) {  // accelerating: forwards
        const size_t k = static_cast<size_t>((slowest + i) % n);
        const size_t prev = static_cast<size_t>((slowest + i - 1) % n);
        // Same formula forwards. A speed lowered here is still no less than the one before it, so
        // the braking limits set by the first pass still hold.
        v[k] = std::min(v[k], std::sqrt(v[prev] * v[prev] + 2 * car.acceleration * ds));
    }
    return v;
}

}  // namespace nl
