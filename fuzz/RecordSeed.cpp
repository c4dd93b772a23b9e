// record_seed SCENARIO OUTPUT: one host session against the simulated VorkalLib playing
// SCENARIO, through the recording VorkalLib, which writes what it saw to OUTPUT when the session
// closes. scripts/fuzz.sh makes the recorded seeds of the fuzz targets with it, so the fuzz
// build needs no vorkalctl.
#include <cstdio>

#include "Harness.h"
#include "support/HostSession.h"
#include "platform/Platform.h"
#include "recorder/RecorderVariables.h"
#include "sim/SimControl.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: record_seed SCENARIO OUTPUT\n");
        return 2;
    }
    if (!Platform::SetEnvironmentValue(VKLSIM_SCENARIO_VARIABLE, Platform::Utf8ToUtf16(argv[1])) ||
        !Platform::SetEnvironmentValue(VKLREC_OUTPUT_VARIABLE, Platform::Utf8ToUtf16(argv[2])) ||
        !Platform::SetEnvironmentValue(VKLREC_VENDOR_LIBRARY_VARIABLE, Platform::Utf8ToUtf16(VORKAL_SIM_PATH))) {
        std::fprintf(stderr, "record_seed: cannot set the environment\n");
        return 1;
    }
    Fuzz::QuietLog();
    Fuzz::PointAt(VORKAL_RECORDER_PATH);
    VorkalApi::Wrapper wrapper;
    SupportTests::HostSession session(wrapper, 1);
    if (session.Open().outcome != SupportTests::Outcome::True) {
        std::fprintf(stderr, "record_seed: the recording VorkalLib did not open a session on %s\n", argv[1]);
        return 1;
    }
    session.ListAdapters();
    session.ListDisplays();
    for (int i = 0; i < 300; ++i) {
        session.Next();
    }
    session.Close();
    return 0;
}
