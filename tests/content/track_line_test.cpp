// The smoothed centre line of a track: where it runs, how it is sampled, what it carries along, and the
// speed profile the builder sizes clocks and speed limits by.
#include "content/track_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace nl {
namespace {

// A circle of `n` control points of radius r round (0, r), starting at the origin towards +x and turning
// towards +z: a left-hander all the way round.
TrackDefinition Circle(double r, int n = 24, double width = 12) {
    TrackDefinition def;
    def.label = "circle";
    def.name = "Circle";
    for (int k = 0; k < n; ++k) {
        const double t = 2 * Mathf::PI * k / n;
        TrackPoint p;
        p.x = r * std::sin(t);
        p.z = r - r * std::cos(t);
        p.width = width;
        p.surface = "Asphalt";
        def.points.push_back(p);
    }
    return def;
}

TEST(TrackLineTest, CircleIsSampledEvenlyFromPointZeroTowardsPointOne) {
    const double r = 80;
    TrackLine line;
    std::string error;
    ASSERT_TRUE(line.Build(Circle(r), &error)) << error;
    EXPECT_NEAR(line.length(), 2 * Mathf::PI * r, 0.005 * 2 * Mathf::PI * r);
    EXPECT_NEAR(line.spacing(), TrackLine::kSpacing, 0.01f);
    EXPECT_NEAR(line.station(0).position.x, 0, 1e-3);
    EXPECT_NEAR(line.station(0).position.z, 0, 1e-3);
    EXPECT_GT(line.station(0).forward.x, 0.99f) << "the line leaves point 0 towards point 1";
    for (int k = 0; k < line.count(); ++k) {
        const TrackStation& st = line.station(k);
        ASSERT_NEAR(st.s, k * line.spacing(), 1e-2);
        ASSERT_NEAR(std::hypot(st.position.x, st.position.z - r), r, 0.01 * r) << "station " << k;
        // A spline through points 15° apart keeps within a few percent of the circle's curvature.
        ASSERT_NEAR(st.curvature, -1 / r, 0.06 / r) << "a left-hand bend has negative curvature";
        ASSERT_NEAR(Vector3::Distance(st.position, line.station(k + 1).position), line.spacing(), 0.01f);
    }
    EXPECT_NEAR(line.MinRadius(true), r, 0.06 * r);
}

// A circle of radius 200 m that climbs `grade` (rise over run between control points) for six points,
// runs level for six and falls as steeply for six: a long hill like a mountain pass.
TrackDefinition Hill(double grade) {
    TrackDefinition def = Circle(200);
    const double run = std::hypot(def.points[1].x - def.points[0].x, def.points[1].z - def.points[0].z);
    for (int k = 0; k < 24; ++k) {
        const int up = std::clamp(k - 2, 0, 6), down = std::clamp(k - 14, 0, 6);
        def.points[static_cast<size_t>(k)].elevation = (up - down) * grade * run;
    }
    return def;
}

// The cars take a long 28 % climb at racing speed and none gets up 60 %: a hill within the limit is a
// track, one over it is refused where it starts steepening, rather than raced until the time runs out.
TEST(TrackLineTest, SlopesOverTheLimitAreRefusedWithThePointAndTheGrade) {
    struct Row {
        double grade;
        const char* error;  // empty: accepted
    };
    const Row rows[] = {
        {0.20, ""},
        {0.249, "circle: /points/2/elevation: the road climbs at 2"},  // the smoothed line steepens past 25 %
        {0.30,
         "circle: /points/3/elevation: the road climbs 15.7 m over the 52.2 m from point 2, a grade of 30.0 "
         "%"},
        {-0.30, "circle: /points/3/elevation: the road falls 15.7 m"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.grade);
        TrackLine line;
        std::string error;
        const bool built = line.Build(Hill(row.grade), &error);
        if (!*row.error) {
            EXPECT_TRUE(built) << error;
            EXPECT_LE(line.MaxGrade(), TrackLine::kMaxGrade);
            EXPECT_GT(line.MaxGrade(), 0.19f);
            continue;
        }
        EXPECT_FALSE(built);
        EXPECT_EQ(error.rfind(row.error, 0), 0u) << error;
        EXPECT_NE(error.find("no car can drive a slope steeper than 25 %"), std::string::npos) << error;
    }
}

TEST(TrackLineTest, PassesThroughEveryControlPoint) {
    TrackDefinition def = Circle(60, 9);
    for (size_t k = 0; k < def.points.size(); ++k) def.points[k].elevation = (k % 3) * 2.0;  // rolling
    TrackLine line;
    std::string error;
    ASSERT_TRUE(line.Build(def, &error)) << error;
    for (size_t k = 0; k < def.points.size(); ++k) {
        const Vector3 p(static_cast<float>(def.points[k].x), static_cast<float>(def.points[k].elevation),
                        static_cast<float>(def.points[k].z));
        float nearest = 1e9f;
        for (const TrackStation& st : line.stations())
            nearest = std::min(nearest, Vector3::Distance(st.position, p));
        EXPECT_LT(nearest, line.spacing()) << "point " << k;
    }
}

TEST(TrackLineTest, WidthBankAndSurfaceFollowThePoints) {
    TrackDefinition def = Circle(100, 8);
    def.points[2].width = 16;
    def.points[2].bank = 10;
    def.points[3].width = 10;
    def.points[3].surface = "Dirt";
    for (size_t k = 4; k < 6; ++k) def.points[k].surface = "Dirt";
    TrackLine line;
    std::string error;
    ASSERT_TRUE(line.Build(def, &error)) << error;
    const int dirt = static_cast<int>(FindTrackSurface("Dirt") - TrackSurfaces().data());
    for (const TrackStation& st : line.stations()) {
        // Smooth steps between points: never beyond the two points' values.
        const TrackPoint& a = def.points[static_cast<size_t>(st.segment)];
        const TrackPoint& b = def.points[static_cast<size_t>((st.segment + 1) % def.points.size())];
        ASSERT_GE(st.width, std::min(a.width, b.width) - 1e-3);
        ASSERT_LE(st.width, std::max(a.width, b.width) + 1e-3);
        ASSERT_GE(st.bank, std::min(a.bank, b.bank) - 1e-3);
        ASSERT_LE(st.bank, std::max(a.bank, b.bank) + 1e-3);
        ASSERT_EQ(st.surface == dirt, st.segment >= 3 && st.segment <= 5) << "at " << st.s << " m";
    }
    // At point 2 itself: its width, and its banking raises the right-hand edge.
    const TrackStation* at2 = nullptr;
    for (const TrackStation& st : line.stations())
        if (st.segment == 2 && !at2) at2 = &st;
    ASSERT_NE(at2, nullptr);
    EXPECT_NEAR(at2->width, 16, 0.05);
    EXPECT_NEAR(at2->bank, 10, 0.05);
    EXPECT_GT(at2->SurfacePoint(at2->width / 2).y - at2->SurfacePoint(-at2->width / 2).y,
              16 * std::sin(10 * Mathf::Deg2Rad) * 0.99f);
    EXPECT_GT(at2->normal().y, 0.98f);
}

TEST(TrackLineTest, SpeedProfileKeepsToBendsBrakingAndAcceleration) {
    // A stadium: two straights joined by bends of 40 m radius.
    TrackDefinition def;
    def.label = "stadium";
    def.name = "Stadium";
    const double r = 40, half = 150;
    auto add = [&](double x, double z) {
        TrackPoint p;
        p.x = x;
        p.z = z;
        p.surface = "Asphalt";
        def.points.push_back(p);
    };
    for (double z = 0; z < half; z += 50) add(0, z);
    for (int k = 0; k <= 12; ++k)
        add(r - r * std::cos(Mathf::PI * k / 12), half + r * std::sin(Mathf::PI * k / 12));
    for (double z = half - 50; z > -half; z -= 50) add(2 * r, z);
    for (int k = 0; k <= 12; ++k)
        add(r + r * std::cos(Mathf::PI * k / 12), -half - r * std::sin(Mathf::PI * k / 12));
    for (double z = -half + 50; z < 0; z += 50) add(0, z);
    TrackLine line;
    std::string error;
    ASSERT_TRUE(line.Build(def, &error)) << error;
    DesignCar car;
    const std::vector<float> v = line.SpeedProfile(car);
    ASSERT_EQ(static_cast<int>(v.size()), line.count());
    float slowest = 1e9f, fastest = 0;
    for (int k = 0; k < line.count(); ++k) {
        const size_t i = static_cast<size_t>(k), j = static_cast<size_t>((k + 1) % line.count());
        slowest = std::min(slowest, v[i]);
        fastest = std::max(fastest, v[i]);
        ASSERT_LE(v[i] * v[i], v[j] * v[j] + 2 * car.braking * line.spacing() + 0.01f) << "braking at " << k;
        ASSERT_LE(v[j] * v[j], v[i] * v[i] + 2 * car.acceleration * line.spacing() + 0.01f)
            << "accelerating at " << k;
    }
    EXPECT_NEAR(slowest, std::sqrt(car.grip * r), 0.1 * std::sqrt(car.grip * r));
    EXPECT_GT(fastest, 1.5f * slowest) << "the straights are faster than the bends";
    EXPECT_LE(fastest, car.topSpeed);
}

}  // namespace
}  // namespace nl
