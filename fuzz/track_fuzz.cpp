/*
 * Fuzzes the track reader; only tracks it accepts go on to the scene builder.
 */
#include "fuzz_main.h"
#include "track_target.h"

NITROLAP_FUZZ_MAIN(FuzzTrack)
