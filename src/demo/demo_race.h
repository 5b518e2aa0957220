// Runs the demo: spawns cars from their template on a grid behind the line, each with a demo driver,
// counts down with a routine, lets them race and knows when every car has finished.
#pragma once

#include <vector>

#include "demo/demo_driver.h"
#include "platform/scene/asset_ref.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "race/waypoint_circuit.h"

namespace nl {

class DemoRace : public Behaviour {
    NL_COMPONENT(DemoRace, Behaviour)

public:
    std::string trackName = "Demo Oval";
    Ref<WaypointCircuit> circuit;
    TemplateRef carTemplate;
    int cars = 4;
    int laps = 3;
    float gridSpacing = 9;    ///< m between grid rows
    float gridWidth = 4;      ///< m between the two cars of a row
    float countdownFrom = 3;  ///< s before the start

    std::vector<Ref<DemoDriver>> racers;
    bool started = false;
    bool finished = false;

    static void Reflect(TypeBuilder<DemoRace>& t) {
        t.Field("trackName", &DemoRace::trackName)
            .Field("circuit", &DemoRace::circuit)
            .Field("carTemplate", &DemoRace::carTemplate)
            .Field("cars", &DemoRace::cars)
            .Field("laps", &DemoRace::laps)
            .Field("gridSpacing", &DemoRace::gridSpacing)
            .Field("gridWidth", &DemoRace::gridWidth)
            .Field("countdownFrom", &DemoRace::countdownFrom);
    }

    void Start() override;
    void Update() override;

private:
    Coroutine Countdown();
};

}  // namespace nl
