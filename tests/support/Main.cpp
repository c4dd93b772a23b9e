// The test binaries' entry point.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "support/WindowsHeaders.h"

namespace {

// gtest's own printer, except that failures go to standard error: many tests capture standard
// output to read the library's log lines back, and a failure report landing there would read
// as a malformed log line and fail every later read of the same test.
class FailuresToStandardError : public testing::TestEventListener {
public:
    explicit FailuresToStandardError(testing::TestEventListener* printer) : printer_(printer) {}

    void OnTestProgramStart(const testing::UnitTest& test) override { printer_->OnTestProgramStart(test); }
    void OnTestIterationStart(const testing::UnitTest& test, int iteration) override {
        printer_->OnTestIterationStart(test, iteration);
    }
    void OnEnvironmentsSetUpStart(const testing::UnitTest& test) override { printer_->OnEnvironmentsSetUpStart(test); }
    void OnEnvironmentsSetUpEnd(const testing::UnitTest& test) override { printer_->OnEnvironmentsSetUpEnd(test); }
    void OnTestSuiteStart(const testing::TestSuite& suite) override { printer_->OnTestSuiteStart(suite); }
    void OnTestStart(const testing::TestInfo& info) override { printer_->OnTestStart(info); }
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (result.type() == testing::TestPartResult::kSuccess) {
            return;
        }
        std::fflush(stdout);
        std::fprintf(stderr, "%s:%d: %s\n%s\n", result.file_name() != nullptr ? result.file_name() : "unknown file",
                     result.line_number(), result.skipped() ? "Skipped" : "Failure", result.message());
        std::fflush(stderr);
    }
    void OnTestEnd(const testing::TestInfo& info) override { printer_->OnTestEnd(info); }
    void OnTestSuiteEnd(const testing::TestSuite& suite) override { printer_->OnTestSuiteEnd(suite); }
    void OnEnvironmentsTearDownStart(const testing::UnitTest& test) override {
        printer_->OnEnvironmentsTearDownStart(test);
    }
    void OnEnvironmentsTearDownEnd(const testing::UnitTest& test) override {
        printer_->OnEnvironmentsTearDownEnd(test);
    }
    void OnTestIterationEnd(const testing::UnitTest& test, int iteration) override {
        printer_->OnTestIterationEnd(test, iteration);
    }
    void OnTestProgramEnd(const testing::UnitTest& test) override { printer_->OnTestProgramEnd(test); }

private:
    std::unique_ptr<testing::TestEventListener> printer_;
};

} // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    // A crash or a missing DLL ends the test process at once: no error box waits for a click.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
#endif
    testing::InitGoogleTest(&argc, argv);
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    if (testing::TestEventListener* printer = listeners.default_result_printer()) {
        listeners.Append(new FailuresToStandardError(listeners.Release(printer)));
    }
    return RUN_ALL_TESTS();
}
