// A simple driver for the demo race: it follows the racing line of the circuit with a car controller,
// steering at a point ahead and lifting or braking for the bends it sees coming. It also keeps the car's
// progress along the loop and counts its laps.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "race/waypoint_circuit.h"
#include "vehicle/car_controller.h"

namespace nl {

class DemoDriver : public Behaviour {
    NL_COMPONENT(DemoDriver, Behaviour)

public:
    float steerLookAhead = 12;      ///< m ahead of the progress point, plus 0.3 s of speed
    float brakeLookAhead = 35;      ///< m ahead where bends are judged, plus 1.2 s of speed
    float cornerSlowdown = 0.75f;   ///< fraction of top speed given up for a right-angle bend
    float pace = 1;                 ///< scales the wanted speed; each demo car gets its own

    static void Reflect(TypeBuilder<DemoDriver>& t) {
        t.Field("steerLookAhead", &DemoDriver::steerLookAhead)
            .Field("brakeLookAhead", &DemoDriver::brakeLookAhead)
            .Field("cornerSlowdown", &DemoDriver::cornerSlowdown)
            .Field("pace", &DemoDriver::pace);
    }

    Ref<WaypointCircuit> circuit;
    Ref<Car_Controller> car;
    float progressDistance = 0;  ///< m along the loop from the line, summed over laps
    int lapsToRun = 3;
    bool racing = false;

    // Read-outs.
    int lap = 0;
    float lapStart = 0;
    float bestLap = 0;  ///< s, 0 until a lap is done
    float raceTime = 0;
    bool finished = false;
    float topSpeedSeen = 0;  ///< in the car's speed unit

    void Update() override;
};

}  // namespace nl
