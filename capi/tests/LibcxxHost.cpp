// A C++ host built with clang++ on libc++, which uses nothing of our library but vorkal.h: two
// C++ runtimes in one process. It goes through the paths where our library throws and catches
// inside (a video range error, a LACE map that cannot be allocated) and throws and catches
// its own exceptions around them, so a runtime that caught the other's exception, or lost
// one, fails here. Scenario: capi/tests/faults.json (VORKAL_SIM_SCENARIO).
#include "vorkal.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#if !defined(_LIBCPP_VERSION)
#error "this host must be built on libc++ (-stdlib=libc++)"
#endif

namespace {

int failures = 0;

void Check(bool condition, const char* what, int line) {
    if (!condition) {
        std::fprintf(stderr, "libcxx_host:%d: check failed: %s\n", line, what);
        ++failures;
    }
}
#define CHECK(condition) Check((condition), #condition, __LINE__)

// The host's own error type, thrown through a C callback frame of ours.
struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The host's view of the C interface: failures become its own exceptions.
class Session {
public:
    explicit Session(const char* simulator) {
        Require(vorkal_set_runtime_path(simulator), "vorkal_set_runtime_path");
        Require(vorkal_wrapper_create(0, &wrapper_), "vorkal_wrapper_create");
        Require(vorkal_wrapper_open(wrapper_), "vorkal_wrapper_open");
        std::uint32_t count = 0;
        std::vector<vorkal_adapter> adapters(4);
        adapters[0].size = sizeof(vorkal_adapter);
        Require(vorkal_get_adapters_info(wrapper_, adapters.data(), 4, &count), "vorkal_get_adapters_info");
        std::vector<vorkal_display> displays(4);
        displays[0].size = sizeof(vorkal_display);
        Require(vorkal_get_displays_info(wrapper_, displays.data(), 4, &count), "vorkal_get_displays_info");
    }
    ~Session() {
        vorkal_wrapper_close(wrapper_);
        vorkal_wrapper_destroy(wrapper_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    vorkal_wrapper* get() const { return wrapper_; }

    static void Require(vorkal_result result, const std::string& call) {
        if (result != VORKAL_OK) {
            throw HostError(call + " answered " + std::to_string(result) + ": " + LastMessage());
        }
    }
    static std::string LastMessage() {
        std::uint32_t needed = 0;
        vorkal_last_error_message(nullptr, 0, &needed);
        std::string message(needed, '\0');
        if (vorkal_last_error_message(message.data(), needed, &needed) != VORKAL_OK) {
            return {};
        }
        message.resize(needed - 1);
        return message;
    }

private:
    vorkal_wrapper* wrapper_ = nullptr;
};

void RangeError(Session& session) {
    vorkal_video_settings_request video{};
    VORKAL_INIT(video);
    video.is_set = 1;
    video.setting = VORKAL_VIDEO_TOTAL_COLOR_CORRECTION;
    bool caught = false;
    try {
        Session::Require(vorkal_get_set_video_setting(session.get(), 0, &video), "vorkal_get_set_video_setting");
    } catch (const HostError& e) {
        caught = std::strstr(e.what(), "answered 2: Max value is smaller than Min value") != nullptr;
    }
    CHECK(caught);
    vorkal_error error{};
    VORKAL_INIT(error);
    CHECK(vorkal_last_error(&error) == VORKAL_OK);
    CHECK(error.result == VORKAL_ERROR_RANGE && error.feature == VORKAL_VIDEO_TOTAL_COLOR_CORRECTION);
}

void AllocationFailure(Session& session) {
    rlimit saved{};
    CHECK(getrlimit(RLIMIT_AS, &saved) == 0);
    rlimit limit = saved;
    limit.rlim_cur = rlim_t{8} << 30;
    CHECK(setrlimit(RLIMIT_AS, &limit) == 0);
    vorkal_lace_setting_request lace{};
    VORKAL_INIT(lace);
    const vorkal_result result = vorkal_get_set_lace(session.get(), 0, &lace);
    // The host's own allocation failure, under the same limit, is its own to catch.
    bool hostCaught = false;
    try {
        std::vector<char> huge(std::size_t{16} << 30);
        CHECK(huge.empty());
    } catch (const std::bad_alloc&) {
        hostCaught = true;
    }
    CHECK(setrlimit(RLIMIT_AS, &saved) == 0);
    CHECK(result == VORKAL_ERROR_OUT_OF_MEMORY);
    CHECK(hostCaught);
}

void LogCallbackThrowsNothing() {
    struct Lines {
        std::vector<std::string> seen;
    } lines;
    CHECK(vorkal_set_log_callback(
              [](void* context, const char* line) { static_cast<Lines*>(context)->seen.emplace_back(line); }, &lines) ==
          VORKAL_OK);
    CHECK(vorkal_log_info("from a libc++ host") == VORKAL_OK);
    CHECK(vorkal_set_log_callback(nullptr, nullptr) == VORKAL_OK);
    CHECK(lines.seen.size() == 1 && lines.seen[0].find("|Info| from a libc++ host") != std::string::npos);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: libcxx_host SIMULATOR\n");
        return 2;
    }
    try {
        Session session(argv[1]);
        RangeError(session);
        AllocationFailure(session);
        RangeError(session); // both runtimes still catch what is theirs
        LogCallbackThrowsNothing();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "libcxx_host: %s\n", e.what());
        return 1;
    }
    if (failures == 0) {
        std::puts("libcxx_host: every check passed");
    }
    return failures == 0 ? 0 : 1;
}
