/*
 * Fuzzes the input settings reader; settings it accepts then drive five engine frames.
 */
#include "fuzz_main.h"
#include "input_settings_target.h"

NITROLAP_FUZZ_MAIN(FuzzInputSettings)
