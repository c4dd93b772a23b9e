// A Logger line against the bare work the logger must do for it: the same bytes written to
// standard output, and the file system calls it makes for the file (open without following a
// link, the checks that it is a regular file with one link, the read of its last byte, the
// append, the close). The logger buffers nothing, so both sides make every call for every line.
//
// The floor is written with the POSIX calls directly; the benchmarks are built natively only.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "Pairs.h"
#include "platform/Platform.h"
#include "shared/Logger.h"
#include "support/LoggerTestAccess.h"

namespace Bench {
namespace {

const std::u16string kMessage = u"GetDisplaysInfo. Adapter at index: 3 is null.";
// The line as the logger writes it: a time of the same width, the kind, the message.
const std::string kLine = "2024-05-01 09:05:00 |Info| GetDisplaysInfo. Adapter at index: 3 is null.\n";

std::string LogFile() {
    return Platform::Utf16ToUtf8(Shared::LoggerTestAccess::LogFilePath());
}

struct BareWrites {
    std::string file; // the logger's, once main has set it

    void operator()() const {
        static_cast<void>(write(STDOUT_FILENO, kLine.data(), kLine.size()));
        const int fd = open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) {
            return;
        }
        struct stat status {};
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1) {
            // Every line ends the file with its line end, so the look finds one and adds nothing.
            char last = '\n';
            if (status.st_size > 0) {
                static_cast<void>(pread(fd, &last, 1, status.st_size - 1));
            }
            static_cast<void>(write(fd, kLine.data(), kLine.size()));
        }
        close(fd);
    }
};

// The pair starts from an empty file; the two sides append to it in turn.
void EmptyLogFile() {
    unlink(LogFile().c_str());
}

const bool registered = [] {
    const auto writes = std::make_shared<BareWrites>();
    RegisterBare(
        "Logger line", "Info",
        [writes] {
            writes->file = LogFile();
            EmptyLogFile();
        },
        [] { Shared::Logger::Instance().Info(kMessage); }, [writes] { (*writes)(); });
    return true;
}();

} // namespace
} // namespace Bench
