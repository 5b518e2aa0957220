/*
 * Fuzzes the UTF-8 cleaner, then checks that the text asset loader agrees with it.
 */
#include "fuzz_main.h"
#include "text_target.h"

NITROLAP_FUZZ_MAIN(FuzzText)
