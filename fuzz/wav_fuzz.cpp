/*
 * Fuzzes the WAVE clip reader straight from memory, with no file in between.
 */
#include "fuzz_main.h"
#include "wav_target.h"

NITROLAP_FUZZ_MAIN(FuzzWav)
