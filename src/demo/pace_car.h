// A demo racer that drives the racing line of the circuit on rails: it speeds up on straights, slows for
// bends it sees coming and counts its laps. It shows off the engine until real cars take the grid.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "race/waypoint_circuit.h"

namespace nl {

class PaceCar : public Behaviour {
    NL_COMPONENT(PaceCar, Behaviour)

public:
    float topSpeed = 40;       ///< m/s on a straight
    float acceleration = 6;    ///< m/s² while below the wanted speed
    float braking = 12;        ///< m/s² while above it
    float lookAhead = 30;      ///< m of route checked for the next bend
    float cornerGrip = 0.45f;  ///< fraction of top speed lost in a right-angle bend, 0..1

    Ref<WaypointCircuit> circuit;
    float distance = 0;  ///< m along the loop from the line; negative on the grid
    int lapsToRun = 3;
    bool racing = false;

    // Read-outs.
    float speed = 0;  ///< m/s
    int lap = 0;      // completed laps
    float lapStart = 0;
    float bestLap = 0;  ///< s, 0 until a lap is done
    float totalTime = 0;
    bool finished = false;

    static void Reflect(TypeBuilder<PaceCar>& t) {
        t.Field("topSpeed", &PaceCar::topSpeed)
            .Field("acceleration", &PaceCar::acceleration)
            .Field("braking", &PaceCar::braking)
            .Field("lookAhead", &PaceCar::lookAhead)
            .Field("cornerGrip", &PaceCar::cornerGrip);
    }

    void Place();  // puts the car on the route at its distance
    void Update() override;
};

}  // namespace nl
