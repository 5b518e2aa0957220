// Settings the whole test program runs under, made before any test: OpenAL reads its list of outputs once
// per process, on first use, so a test that sets it later may be too late.
#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment() {
        // Tests never play through the machine's sound card: OpenAL Soft's null output stands in for it.
        setenv("ALSOFT_DRIVERS", "null", 0);
    }
};

const TestEnvironment kTestEnvironment;

}  // namespace
