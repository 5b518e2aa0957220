// The libFuzzer entry point of one target: `NITROLAP_FUZZ_MAIN(Track)` calls nl::fuzz::Track(engine, data,
// size) for every input, with one quiet engine for the whole run on the shipped assets (templates an
// input names are read from there); making one per input would cost more than most inputs do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz_support.h"
#include "platform/scene/engine.h"

namespace nl::fuzz {

inline Engine& SharedEngine() {
    static std::unique_ptr<Engine> engine = [] {
        QuietLog();
        EngineConfig config;
        config.assetsFolder = NITROLAP_ASSETS_DIR;
        return std::make_unique<Engine>(config);
    }();
    return *engine;
}

}  // namespace nl::fuzz

#define NITROLAP_FUZZ_MAIN(target)                                            \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
        nl::fuzz::target(nl::fuzz::SharedEngine(), data, size);               \
        return 0;                                                             \
    }
