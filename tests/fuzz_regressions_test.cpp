// Inputs the fuzz targets found breaking a promise of a reader, kept under fixtures/fuzz_regressions/
// <target>/ and replayed through the targets' own checks: each file is one test, and a fault that comes
// back fails it with the promise it broke. An input whose fault is known and not yet mended is listed
// below with the reason, and skipped until it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../fuzz/input_settings_target.h"
#include "../fuzz/scene_target.h"
#include "../fuzz/text_target.h"
#include "../fuzz/track_target.h"
#include "../fuzz/wav_target.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"

namespace nl::fuzz_regressions {

using Target = void (*)(Engine&, const uint8_t*, size_t);

const std::map<std::string, Target>& Targets() {
    static const std::map<std::string, Target> targets = {
        {"track", fuzz::FuzzTrack}, {"scene", fuzz::FuzzScene}, {"input_settings", fuzz::FuzzInputSettings},
        {"text", fuzz::FuzzText},   {"wav", fuzz::FuzzWav},
    };
    return targets;
}

// Kept inputs whose fault lies in code that is being changed elsewhere: "<target>/<file>" and why.
const std::map<std::string, std::string>& KnownOpen() {
    static const std::map<std::string, std::string> open = {};
    return open;
}

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder =
        std::filesystem::path(NITROLAP_TEST_FIXTURES) / "fuzz_regressions";
    return folder;
}

struct KeptInput {
    std::string target;
    std::filesystem::path file;
    std::string key() const { return target + "/" + file.filename().string(); }
};

std::vector<KeptInput> KeptInputs() {
    std::vector<KeptInput> inputs;
    std::error_code ec;
    for (const auto& folder : std::filesystem::directory_iterator(Folder(), ec)) {
        if (!folder.is_directory()) continue;
        for (const auto& file : std::filesystem::directory_iterator(folder.path(), ec))
            if (file.is_regular_file()) inputs.push_back({folder.path().filename().string(), file.path()});
    }
    std::sort(inputs.begin(), inputs.end(),
              [](const KeptInput& a, const KeptInput& b) { return a.key() < b.key(); });
    return inputs;
}

void PrintTo(const KeptInput& input, std::ostream* out) {
    *out << input.key();
}

struct BrokenPromise : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Replays `bytes` through `target` on a fresh engine over the shipped assets; the broken promise, if any.
std::string Replay(Target target, const std::string& bytes) {
    EngineConfig config;
    config.assetsFolder = NITROLAP_SOURCE_ASSETS;
    Engine engine(config);
    LogCapture quiet;  // the readers report what they refuse; that is not what is under test here
    const fuzz::BrokenHandler previous = fuzz::OnBroken();
    fuzz::OnBroken() = [](const std::string& promise, const std::string& seen) {
        throw BrokenPromise(promise + (seen.empty() ? "" : " (seen: " + seen + ")"));
    };
    std::string broken;
    try {
        target(engine, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    } catch (const BrokenPromise& e) {
        broken = e.what();
    }
    fuzz::OnBroken() = previous;
    return broken;
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class FuzzRegression : public ::testing::TestWithParam<KeptInput> {};

TEST_P(FuzzRegression, StillHoldsItsPromises) {
    const KeptInput& input = GetParam();
    if (auto open = KnownOpen().find(input.key()); open != KnownOpen().end()) GTEST_SKIP() << open->second;
    auto target = Targets().find(input.target);
    ASSERT_NE(target, Targets().end()) << Folder() / input.target << " is named after no fuzz target";

    ASSERT_TRUE(std::filesystem::is_regular_file(input.file)) << input.file << " cannot be read";
    const std::string broken = Replay(target->second, ReadAll(input.file));
    EXPECT_EQ(broken, "") << input.key() << " breaks a promise again";
}

// The targets' checks on the files the game ships: each must hold, or the checks themselves are wrong and
// a fuzz run would report the game's own data as a finding.
TEST(FuzzRegressions, ShippedFilesHoldEveryPromise) {
    const std::filesystem::path assets = NITROLAP_SOURCE_ASSETS;
    std::vector<std::pair<std::string, std::filesystem::path>> files = {
        {"input_settings", assets / "input_settings.json"},
        {"text", assets / "resources" / "RacerNames.txt"},
        {"scene", assets / "resources" / "PlayerVehicles" / "CAR_1.json"},
        {"scene", assets / "resources" / "Opponents" / "Rival_1.json"},
        {"scene", assets / "scenes" / "Demo.json"},
    };
    for (const auto& track : std::filesystem::directory_iterator(assets / "tracks"))
        if (track.path().extension() == ".json") files.emplace_back("track", track.path());
    for (const auto& [target, file] : files) {
        SCOPED_TRACE(file.string());
        ASSERT_TRUE(std::filesystem::is_regular_file(file));
        EXPECT_EQ(Replay(Targets().at(target), ReadAll(file)), "");
    }
}

// Every known-open entry names a kept input, so a mended fault's entry cannot linger unnoticed.
TEST(FuzzRegressions, KnownOpenEntriesNameKeptInputs) {
    const std::vector<KeptInput> inputs = KeptInputs();
    for (const auto& [key, reason] : KnownOpen()) {
        const bool kept = std::any_of(inputs.begin(), inputs.end(),
                                      [&key = key](const KeptInput& i) { return i.key() == key; });
        EXPECT_TRUE(kept) << key << " is listed as open but no such input is kept";
    }
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzRegression, ::testing::ValuesIn(KeptInputs()),
                         [](const ::testing::TestParamInfo<KeptInput>& info) {
                             std::string name = info.param.key();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace nl::fuzz_regressions
