// The diagnostic view of the loader and the log (see Diagnostics.h).
#include "wrapper/Diagnostics.h"

#include <array>

#include "platform/Platform.h"
#include "shared/FailureCollector.h"
#include "shared/FailureLine.h"
#include "shared/FailureMessage.h"
#include "vendor/Loader.h"
#include "wrapper/Wrapper.h"

#ifndef VORKAL_LIBRARY_VERSION
#error "VORKAL_LIBRARY_VERSION must name the version of the library (set by CMakeLists.txt)"
#endif

namespace VorkalApi {
namespace {

// Reports on the loader and on logged failures without calling a vendor entry. The static
// functions turn the loader's state, the forwarded entry names and the calling thread's last
// failure into public records. A Diagnostics object instead follows one log file: the constructor
// notes its current end and identity, and each NewFailures call parses the whole lines after
// readOffset_ and moves that offset on. The offset means something only for the file identified by
// file_, so the two are kept in step.
#define VKL_FUNCTION(name, params, args) #name,
// Each table entry expands to its name as a string and a comma, so the array follows the table's
// order and its size is deduced. The macro is undefined afterwards so that the table can be
// expanded differently elsewhere.
constexpr std::array kForwardedEntries = {
#include "vendor/Functions.inc"
};
#undef VKL_FUNCTION

// Widens char by char without decoding, so the text must be ASCII: a byte above 0x7F would become
// a wrong character.
std::u16string Ascii(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;

FileIdentity IdentityOf(const Platform::FileRead& read) {
    return {read.volume, read.id};
}

// The first line of what a read gave of the file's start, its line end included.
std::string FirstLine(const Platform::FileRead& read) {
    const std::size_t end = read.head.find('\n');
    return read.head.substr(0, end == std::string::npos ? end : end + 1);
}

LoggedFailure ToLogged(const Shared::ThreadFailure& failure) {
    return {failure.operation, failure.code, failure.description, failure.display};
}

} // namespace

FailureCollection::FailureCollection() : collector_(std::make_unique<Shared::FailureCollector>()) {}

FailureCollection::~FailureCollection() = default;

std::vector<LoggedFailure> FailureCollection::Failures() const {
    std::vector<LoggedFailure> failures;
    failures.reserve(collector_->Failures().size());
    for (const Shared::ThreadFailure& failure : collector_->Failures()) {
        failures.push_back(ToLogged(failure));
    }
    return failures;
}

Diagnostics::Diagnostics(std::u16string logFilePath) : logFilePath_(std::move(logFilePath)) {
    if (const std::optional<Platform::FileRead> file = Platform::ReadFromFile(logFilePath_, 0, 0, kFirstLineBytes)) {
        readOffset_ = file->size;
        file_ = IdentityOf(*file);
        firstLine_ = FirstLine(*file);
    }
}

std::u16string Diagnostics::LibraryVersion() {
    return Ascii(VORKAL_LIBRARY_VERSION);
}

std::u16string Diagnostics::PlatformName() {
#if defined(_WIN32)
    constexpr std::string_view kSystem = "Windows";
#elif defined(__linux__)
    constexpr std::string_view kSystem = "Linux";
#else
    constexpr std::string_view kSystem = "POSIX";
#endif
#if defined(__x86_64__) || defined(_M_X64)
    constexpr std::string_view kMachine = " x86-64";
#elif defined(__aarch64__)
    constexpr std::string_view kMachine = " arm64";
#else
    constexpr std::string_view kMachine = "";
#endif
    return Ascii(kSystem) + Ascii(kMachine);
}

// `loaded` is a local copy, so its strings can be moved out without touching the loader's state.
VendorLibraryInfo Diagnostics::VendorLibrary() {
    Vendor::LoadedLibrary loaded = Vendor::GetLoadedLibrary();
    if (!loaded.loaded) {
        return {};
    }
    VendorLibraryInfo info;
    info.Source = loaded.fromRuntimePath ? VendorLibrarySource::RuntimePath : VendorLibrarySource::DefaultName;
    info.RequestedPath = std::move(loaded.path);
    info.LoadedFile = std::move(loaded.file);
    return info;
}

std::optional<VendorLoadFailure> Diagnostics::LastLoadFailure() {
    Vendor::LoadFailure failure = Vendor::GetLastLoadFailure();
    if (!failure.failed) {
        return std::nullopt;
    }
    return VendorLoadFailure{std::move(failure.path), Platform::Utf8ToUtf16(failure.reason)};
}

std::vector<std::u16string> Diagnostics::ForwardedEntries() {
    std::vector<std::u16string> names;
    names.reserve(kForwardedEntries.size());
    for (const char* name : kForwardedEntries) {
        names.push_back(Ascii(name));
    }
    return names;
}

bool Diagnostics::HasEntry(std::u16string_view name) {
    std::string ascii;
    for (const char16_t c : name) {
        // A zero inside the name would end the C string early, and the lookup would be for the
        // shorter name before it.
        if (c == 0 || c > 0x7F) {
            return false; // no entry of the vendor library has such a name
        }
        ascii += static_cast<char>(c);
    }
    return Vendor::HasLoadedEntry(ascii.c_str());
}

std::vector<std::u16string> Diagnostics::MissingEntries() {
    std::vector<std::u16string> missing;
    for (const char* name : kForwardedEntries) {
        if (!Vendor::HasLoadedEntry(name)) {
            missing.push_back(Ascii(name));
        }
    }
    return missing;
}

std::optional<LoggedFailure> Diagnostics::LastFailure() {
    const Shared::ThreadFailure* failure = Shared::LastFailure();
    if (failure == nullptr) {
        return std::nullopt;
    }
    return ToLogged(*failure);
}

std::vector<DisplayListingFailure> Diagnostics::DisplayListingFailures(const Wrapper& wrapper) {
    return wrapper.displayListingFailures_;
}

void Diagnostics::ClearLastFailure() {
    Shared::ClearLastFailure();
}

std::vector<LoggedFailure> Diagnostics::NewFailures() {
    std::vector<LoggedFailure> failures;
    std::optional<Platform::FileRead> file =
        Platform::ReadFromFile(logFilePath_, readOffset_, kMaxReadPerCall, kFirstLineBytes);
    if (!file) {
        return failures;
    }
    // A file cut in place keeps its identity, and a file system may give a new file the identity
    // of the one deleted before it; both may have grown past what was read. Only their first
    // line tells them from the file read so far.
    if ((file_ && *file_ != IdentityOf(*file)) || file->size < readOffset_ ||
        file->head.compare(0, firstLine_.size(), firstLine_) != 0) {
        // Rotated, replaced or cut: what was read belongs to another file.
        readOffset_ = 0;
        file = Platform::ReadFromFile(logFilePath_, 0, kMaxReadPerCall, kFirstLineBytes);
        if (!file) {
            return failures;
        }
    }
    file_ = IdentityOf(*file);
    firstLine_ = FirstLine(*file);
    const std::string_view bytes = file->bytes;
    std::size_t start = 0;
    // Only whole lines: a line still being written stays for the next call.
    for (std::size_t end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n', start)) {
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        Shared::ThreadFailure parts;
        if (Shared::ParseFailureLine(line, parts)) {
            failures.push_back(ToLogged(parts));
        }
    }
    if (start == 0 && bytes.size() == kMaxReadPerCall) {
        start = bytes.size(); // a "line" longer than any read is no entry of ours: passed over
    }
    readOffset_ += start;
    return failures;
}

} // namespace VorkalApi
