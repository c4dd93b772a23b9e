// What the public operations of Wrapper do not tell a host that wants to explain a machine: the
// library's own version and platform, which vendor library file the loader loaded and how it
// was found, which forwarded entries that file lacks, the result codes of the failures the
// library logged, and the ranges against which a video set tests its values. It only reads:
// entries are looked up by name and never called, the vendor is only asked what it reports,
// and nothing of the loader's or the logger's state is changed.
//
// Threads: the static functions from any thread (LastFailure and ClearLastFailure each about the
// calling thread's own failures); one Diagnostics object from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/Export.h"
#include "display/OutputFormat.h"
#include "video/VideoSettings.h"

namespace VorkalApi {

enum class VendorLibrarySource {
    NotLoaded,   // no vendor library is loaded now
    DefaultName, // the file name the system loader looked up in its own places
    RuntimePath, // the full path given through vklSetRuntimePath
};

struct VendorLibraryInfo {
    VendorLibrarySource Source = VendorLibrarySource::NotLoaded;
    std::u16string RequestedPath; // the file name or path handed to the system loader
    std::u16string LoadedFile;    // the file the system loaded, as it reports it; may be empty
};

// Why the loader's last attempt to load the vendor library failed.
struct VendorLoadFailure {
    std::u16string TriedPath; // the file name or path handed to the system loader; empty when none was
    std::u16string Reason;    // the system loader's own text (dlerror's, or the Windows message), or the loader's
};

// One failure line of the log: "Operation. Failed with error code: 0xCODE. ErrorMessage: Description".
struct LoggedFailure {
    std::u16string Operation;
    std::uint32_t Code = 0;
    std::u16string Description;
    // The target id of the display the library was working on when it logged the failure (a
    // per-display read or set, the display walk's own reads), whether or not the description
    // names it; empty for a failure of no one display, and in what NewFailures reads back from
    // the log file, whose lines do not carry it.
    std::optional<std::uint32_t> TargetId;
};

// An adapter whose display listing logged a failure in the last GetDisplaysInfo: its
// enumeration or one of its displays could not be read, so the listing may lack some or all of
// its displays.
struct DisplayListingFailure {
    std::uint32_t AdapterIndex = 0;
    LoggedFailure Failure; // the last failure logged while its displays were listed
};

class Wrapper;

} // namespace VorkalApi

namespace Shared {
class FailureCollector;
} // namespace Shared

namespace VorkalApi {

// Every failure the library logs on the constructing thread while the collection lives, oldest
// first, where Diagnostics::LastFailure keeps only the last: an operation that failed on two
// displays shows both.
//
// Threads: made, read and destroyed on one thread; it sees that thread's failures only.
// Collections nest, each seeing the failures logged while it lives.
class VORKAL_API FailureCollection final {
public:
    FailureCollection();
    ~FailureCollection();
    FailureCollection(const FailureCollection&) = delete;
    FailureCollection& operator=(const FailureCollection&) = delete;

    // The failures logged since construction. One that could not be kept for lack of memory is
    // left out (its log line is still written).
    std::vector<LoggedFailure> Failures() const;

private:
    std::unique_ptr<Shared::FailureCollector> collector_;
};

// One value a video set tests, with the range the vendor reports for it. Unsigned and float
// values both convert to double exactly, so the bounds compare as the library compares them.
struct VideoFieldRange {
    std::u16string Field; // the field of the feature's public value record: "Level", "Hue", "Cyan"
    double MinValue = 0;
    double MaxValue = 0;
    double DefaultValue = 0; // sent in place of a value outside the range

    // As a set tests the value: both bounds inclusive; a value that is not a number is never
    // inside. A set of a feature with an inverted range raises VideoRangeException instead.
    bool Contains(double value) const { return MinValue <= value && value <= MaxValue; }
    bool Inverted() const { return MaxValue < MinValue; }
};

// What the vendor's info record of one video feature says, read as a set of it reads it.
struct VideoFeatureInfo {
    vkl_video_processing_feature_t Feature = VKL_VIDEO_PROCESSING_FEATURE_MAX;
    std::uint32_t Result = 0;                 // the vendor's result for the info query; 0: the rest holds its answer
    std::vector<VideoFieldRange> Ranges;      // the values a set tests, in the order it tests them
    std::optional<bool> CoexistenceSupported; // adaptive contrast enhancement only
};

class VORKAL_API Diagnostics final {
public:
    // `logFilePath`: the file the host has set with Shared::Logger::SetLogFilePath; NewFailures
    // reads the failure lines appended to it from now on.
    explicit Diagnostics(std::u16string logFilePath);

    // The library's version ("0.1.0") and the system it was built for ("Windows x86-64").
    static std::u16string LibraryVersion();
    static std::u16string PlatformName();

    // The vendor library the loader holds now.
    static VendorLibraryInfo VendorLibrary();

    // The last failed load, until the next attempt; empty when it succeeded or none was made.
    static std::optional<VendorLoadFailure> LastLoadFailure();

    // The forwarded entries, in the order of the function table.
    static std::vector<std::u16string> ForwardedEntries();
    // Whether the loaded vendor library has an entry of this name; false while none is loaded.
    static bool HasEntry(std::u16string_view name);
    // The forwarded entries the loaded vendor library lacks, in table order; every one of them
    // while none is loaded.
    static std::vector<std::u16string> MissingEntries();

    // The last failure the library logged on the calling thread (operation, result code and
    // the description after "ErrorMessage: "), whatever the log's targets; each thread sees only
    // its own. Empty when the thread has logged none since it started or last cleared it.
    static std::optional<LoggedFailure> LastFailure();
    static void ClearLastFailure();

    // The failure lines written to the log file since the last call (or since construction),
    // oldest first. Other lines, and a fragment a short append left, are skipped; a line still
    // being written stays for the next call. The file is opened as the logger opens it (a
    // regular file of its own only, never blocking): anything else (a FIFO, a device, a link)
    // gives none. At most kMaxReadPerCall bytes are read per call; the rest waits for the
    // next. A file replaced at the path or cut in place is read from its start: one of another
    // identity (rotated), one shorter than what was read, or one whose first line (at most
    // kFirstLineBytes) is no longer the one read, byte for byte (cut in place, or deleted and
    // created again under the same identity, and grown past what was read). A new file that
    // begins with the very line the old one began with is taken for the old one.
    std::vector<LoggedFailure> NewFailures();

    // The info records of the adapter's four video features that have one (noise reduction,
    // adaptive contrast enhancement, standard and total colour correction, in the vendor's
    // order), each read with the capability query a set makes. Features without an info record
    // send their values untested. Nothing is logged and nothing is sent to be set; a feature
    // whose query fails carries its result and no ranges. Empty when the adapter index is out
    // of range or its handle null (REQUIRES: GetAdaptersInfo on `wrapper`).
    static std::optional<std::vector<VideoFeatureInfo>> VideoFeatureRanges(Wrapper& wrapper,
                                                                           std::uint32_t adapterIndex);

    // The depth a set of the display's encoding alone (SetOverrideOutputFormat with OutputBPC
    // None) sends with the new encoding: the default depth of the display's current model, the
    // lowest depth flag of the first of its supported formats of that model that has one, else
    // ColorDepthFlag2. Read as that set reads it, from the first display of that target id
    // whose format can be read; nothing is sent to be set. A failed read of the format is not
    // logged (the walk over the displays logs as every display operation's does). Empty when no
    // display of that target id answers (REQUIRES: GetDisplaysInfo on `wrapper`).
    static std::optional<OverrideOutputBPCValues> EncodingSetDepth(Wrapper& wrapper, std::uint32_t adapterIndex,
                                                                   std::uint32_t targetId);

    // The adapters whose display listing logged a failure in the wrapper's last GetDisplaysInfo,
    // in ascending AdapterIndex: a listing that lacks an adapter's displays tells no more than
    // that, and these tell which of its adapters are not to be taken at their word. Empty
    // before any GetDisplaysInfo and after a GetAdaptersInfo.
    static std::vector<DisplayListingFailure> DisplayListingFailures(const Wrapper& wrapper);

    static constexpr std::size_t kMaxReadPerCall = 1 << 20;
    static constexpr std::size_t kFirstLineBytes = 512;

private:
    std::u16string logFilePath_;
    std::uint64_t readOffset_ = 0;
    // The identity of the file read so far; none before the file was first seen.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> file_;
    // The file's first line as far as it was read, its line end included, at most
    // kFirstLineBytes: a file that no longer begins with it is another one.
    std::string firstLine_;
};

} // namespace VorkalApi
