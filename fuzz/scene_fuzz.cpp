/*
 * Fuzzes scene reading: a top-level "object" key selects the template path, otherwise the scene
 * path.
 */
#include "fuzz_main.h"
#include "scene_target.h"

NITROLAP_FUZZ_MAIN(FuzzScene)
