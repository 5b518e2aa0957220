// The smoothed centre line of a track: a centripetal Catmull-Rom spline through the control points of a
// track file, sampled evenly by arc length every half metre, with the road's width, banking and surface
// carried along. Everything the builder lays out (road, barriers, path nodes, grid, triggers) is placed
// from these stations, and the geometry checks of a track file run on them.
#pragma once

#include <string>
#include <vector>

#include "content/track_definition.h"
#include "platform/core/math.h"

namespace nl {

struct TrackStation {
    float s = 0;          ///< m from the start line along the line
    Vector3 position;     // centre of the road's surface
    Vector3 forward;      // unit, along the line (it climbs and falls with it)
    Vector3 right;        // unit and level, to the right of forward
    float width = 12;     ///< m, edge to edge
    float bank = 0;       ///< degrees, positive raises the right-hand edge
    float curvature = 0;  ///< 1/m on the ground plane, positive in a right-hand bend
    int segment = 0;      // the control point this stretch of line starts from
    int surface = 0;      // index into TrackSurfaces()
    bool hairpin = false;

    // Across the banked road, to the right; and out of it, upwards.
    Vector3 lateral() const;
    Vector3 normal() const;
    // A point on the road's plane, `offset` m to the right of the centre (negative: to the left).
    Vector3 SurfacePoint(float offset) const { return position + lateral() * offset; }
    // The rotation of something that faces along the road and stands on it.
    Quaternion rotation() const;
};

// What a racing car does, roughly, for laying out speed-dependent things: where drivers brake, how long a
// section takes. Not a simulation; a profile to size triggers and clocks by.
struct DesignCar {
    float topSpeed = 60;     ///< m/s
    float grip = 14;         ///< m/s², sideways acceleration the car holds in a bend (the cars manage 15-17)
    float braking = 7;       ///< m/s²
    float acceleration = 3;  ///< m/s², an average over the gears
};

class TrackLine {
  public:
    static constexpr float kSpacing = 0.5f;  ///< m between stations (nearly: the loop divides evenly)
    static constexpr float kBridgeClearance =
        6.0f;                                   ///< m, road surface to road surface where it crosses itself
    static constexpr float kMaxLength = 12000;  ///< m
    static constexpr int kMaxPoints = 4000;     ///< control points a track may have
    static constexpr float kBarrierThickness = 0.6f;  ///< m
    // The steepest the road may climb or fall, rise over run on the ground. The cars take a long 28 %
    // climb at racing speed; at 35 % the slower ones crawl up it, at 45 % some need ten minutes a lap and
    // at 60 % none gets up at all, so a race on it would never end.
    static constexpr float kMaxGrade = 0.25f;

    // Builds the line of `def`. False, with the first problem in the reader's format ("<label>: /points/7:
    // ..."), when the line cannot carry a road: more than kMaxPoints points, longer than kMaxLength, steeper
    // than kMaxGrade, a bend tighter than the road, verges and barriers are wide, or the road meeting
    // itself at the same height or passing over itself with less than kBridgeClearance of headroom.
    bool Build(const TrackDefinition& def, std::string* error);

    float length() const { return length_; }
    // Points of the fine polyline the last Build sampled the spline into (0 when it refused early): what
    // building a line costs in memory besides its stations.
    int samples() const { return samples_; }
    float spacing() const { return spacing_; }
    const std::vector<TrackStation>& stations() const { return stations_; }
    int count() const { return static_cast<int>(stations_.size()); }
    const TrackStation& station(int k) const;  // wraps
    // The line at any distance, blended between stations; wraps around the loop.
    TrackStation At(float s) const;
    // Distance from `a` to `b` along the loop, the short way round.
    float LoopDistance(float a, float b) const;

    float vergeWidth() const { return vergeWidth_; }
    // From the centre to the outside of the barrier, on either side.
    float HalfCorridor(const TrackStation& st) const {
        return st.width * 0.5f + vergeWidth_ + kBarrierThickness;
    }

    // Design figures: the smallest bend radius (hairpins left out unless asked for) and the steepest grade.
    float MinRadius(bool includeHairpins) const;
    float MaxGrade() const;

    // The speed the design car can hold at each station, in m/s: what the bends allow, then braking into
    // them and accelerating out of them, all the way round the loop.
    std::vector<float> SpeedProfile(const DesignCar& car) const;

  private:
    bool Check(const TrackDefinition& def, std::string* error) const;

    std::vector<TrackStation> stations_;
    float length_ = 0;
    float spacing_ = kSpacing;
    float vergeWidth_ = 0;
    int samples_ = 0;
};

}  // namespace nl
