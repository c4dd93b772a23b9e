// The report's walk: each feature is first checked for the vendor entries it needs, then read
// through the public operation that a read command uses, with the log's new failure lines
// telling the result code when the read fails. The walk makes the same reads as the read
// commands with their default options (balanced plan, AC power), so a recording made through
// it answers every one of them.
#include "tools/ReportWalk.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/Platform.h"
#include "tools/Names.h"
#include "tools/ResultNames.h"
#include "wrapper/Operations.h"

namespace Vorkalctl::Report {
namespace {

using Json = nlohmann::ordered_json;

// One feature's result as its row will show it. `reason` is the JSON form and `reasonText` the
// table form of the same thing, so both must be set together; the defaults, null and "-", stand
// for no reason. `status` is compared as text in Add and VideoFeatures, so the literal "query
// failed" must stay the same in all places.
struct Outcome {
    std::string status;
    std::string detail;
    Json reason = nullptr;
    std::string reasonText = "-";
    std::optional<VorkalApi::LoggedFailure> logged = {}; // of a read that failed, what the library logged
};

// Leaves the reason at its defaults, so a supported feature shows its detail and "-" as reason.
Outcome Supported(std::string detail) {
    return {"supported", std::move(detail)};
}

// `flag` may be a flag's name or a whole sentence saying which report ruled the feature out; it is
// used unchanged in both forms of the reason.
Outcome NotSupported(const std::string& flag) {
    return {"not supported", "", {{"Flag", flag}}, flag};
}

// Takes the first entry only; Query passes at most one. With an empty list the JSON reason keeps
// the same four members, all null, so a reader of the document finds one shape for every failed
// query, and `logged` stays empty, which Add relies on to word the failure differently.
Outcome Failed(const std::vector<VorkalApi::LoggedFailure>& failures) {
    if (failures.empty()) {
        return {"query failed",
                "",
                {{"ResultCode", nullptr}, {"ResultName", nullptr}, {"Operation", nullptr}, {"Message", nullptr}},
                "no failure logged"};
    }
    const VorkalApi::LoggedFailure& first = failures.front();
    // Null for a code the table doesn't hold: ResultName is then null in the JSON, and the text
    // shows the bare number.
    const char* name = VorkalApi::ResultCodeName(first.Code);
    return {"query failed",
            "",
            {{"ResultCode", first.Code},
             {"ResultName", name != nullptr ? Json(name) : Json(nullptr)},
             {"Operation", Platform::Utf16ToUtf8(first.Operation)},
             {"Message", Platform::Utf16ToUtf8(first.Description)}},
            VorkalApi::DescribeResult(first.Code) + " " + Platform::Utf16ToUtf8(first.Operation),
            first};
}

// Callers pass one to four values; arguments beyond those the format uses are ignored by snprintf.
// The text is cut at 95 characters. The longest format here, the output format's, needs at most 63
// with four 8-digit values. Each conversion must be one for unsigned, %u or %X.
std::string Printf(const char* format, unsigned a, unsigned b = 0, unsigned c = 0, unsigned d = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

std::string OnOff(bool on) {
    return on ? "on" : "off";
}

// "vorkalctl: report: display 300 of 1024" on standard error, rewritten in place, once the walk
// has run a second, while standard error is a terminal; erased at the end. The environment
// variable VORKALCTL_PROGRESS_AFTER_MS sets that second in milliseconds: a test hook.
class Progress {
public:
    // Whether standard error is a terminal is asked once, here; when it isn't, Display and the
    // destructor write nothing.
    Progress() : terminal_(Platform::IsColourTerminal(Platform::StandardStream::Error)) {
        if (const std::optional<std::u16string> after = Platform::GetEnvironmentValue("VORKALCTL_PROGRESS_AFTER_MS")) {
            try {
                // "250" gives 250 ms and "0" shows the line from the first display on. Text that
                // is no number, or one too large for stoul, throws and leaves `after_` at its
                // default.
                after_ = std::chrono::milliseconds(std::stoul(Platform::Utf16ToUtf8(*after)));
            } catch (const std::exception&) {
                // the default second
            }
        }
    }
    // Runs when the walk is left by an exception too, so no half line stays in front of the
    // message that follows. Nothing is erased if nothing was shown.
    ~Progress() {
        if (shown_) {
            Write("\r\x1B[K");
        }
    }
    // A copy would erase the line a second time from its own destructor.
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Display(std::size_t done, std::size_t total) {
        if (!terminal_) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        // Two limits: nothing before `after_` has passed, then at most one rewrite per 100 ms.
        // With the default, a display done at 0.9 s shows nothing, one at 1.02 s is shown, one at
        // 1.05 s is skipped and one at 1.13 s is shown. The last display passes the 100 ms limit
        // but not the first one, so a short walk stays silent.
        if (now - start_ < after_ || (shown_ && now - last_ < std::chrono::milliseconds(100) && done != total)) {
            return;
        }
        last_ = now;
        shown_ = true;
        // The carriage return goes back to the line's start, and the closing escape clears what is
        // left to the right of the new text.
        Write("\rvorkalctl: report: display " + std::to_string(done) + " of " + std::to_string(total) + "\x1B[K");
    }

private:
    static void Write(const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }

    bool terminal_;
    bool shown_ = false;
    std::chrono::steady_clock::duration after_ = std::chrono::seconds(1);
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    // Has a meaning only once `shown_` is true; Display tests that first.
    std::chrono::steady_clock::time_point last_{};
};

// Good for one Run: it gathers rows and failures in its members and Run moves them out at the end.
// It keeps references to the session, its wrapper and the facts, so these must outlive it.
class Walker {
public:
    Walker(Session& session, const LibraryFacts& facts) : session_(session), wrapper_(session.wrapper), facts_(facts) {}

    // The reads that failed, in the walk's order.
    std::vector<Failure> Run(Document& document);

private:
    // The first vendor entry the reads of `operations` call that the vendor library lacks, or
    // nothing (the operations table, wrapper/Operations.inc, says which they call).
    std::optional<std::string> Missing(std::initializer_list<std::string_view> operations) const {
        for (const std::string_view entry : VorkalApi::Operations::ReadsOf(operations)) {
            // The operations table gives UTF-8 names while the facts hold UTF-16 ones, hence the
            // conversion before comparing.
            const std::u16string name = Platform::Utf8ToUtf16(entry);
            if (std::find(facts_.missingEntries.begin(), facts_.missingEntries.end(), name) !=
                facts_.missingEntries.end()) {
                return std::string(entry);
            }
        }
        return std::nullopt;
    }

    // Runs `read`, which gives the outcome of a read that succeeded or nothing when it failed;
    // a failed read gets the failure lines it logged. An entry missing that the reads of the
    // public `operations` it makes need makes it not reachable.
    Outcome Query(std::initializer_list<std::string_view> operations,
                  const std::function<std::optional<Outcome>()>& read,
                  std::vector<VorkalApi::LoggedFailure>* failures = nullptr) {
        // Checked before anything is called, so `read` doesn't run and `*failures` is left as the
        // caller had it.
        if (const std::optional<std::string> missing = Missing(operations)) {
            return {"not reachable", "", {{"Entry", *missing}}, *missing + " missing"};
        }
        // Without this, a failure left over from an earlier read would be put down to this one.
        VorkalApi::Diagnostics::ClearLastFailure();
        std::optional<Outcome> outcome;
        try {
            // A thrown exception and an empty result count alike as a failed read. `read` runs
            // before Query returns, so the callers' lambdas may capture their locals by reference.
            outcome = read();
        } catch (const std::exception&) {
            outcome.reset();
        }
        std::vector<VorkalApi::LoggedFailure> logged;
        // Only the last failure is kept, so the list holds one entry or none, even if the read
        // logged several.
        if (std::optional<VorkalApi::LoggedFailure> last = VorkalApi::Diagnostics::LastFailure()) {
            logged.push_back(std::move(*last));
        }
        // Handed out even when `read` gave an outcome. PowerFeatures depends on this: its
        // capabilities read returns no success flag, and a logged failure is the sign that it went
        // wrong.
        if (failures != nullptr) {
            *failures = logged;
        }
        // An outcome wins over a logged failure; the failure decides only when `read` gave
        // nothing.
        return outcome ? *outcome : Failed(logged);
    }

    // `target` is empty for the power and video features, which belong to an adapter as a whole;
    // those cells are null in JSON and "-" in the table.
    void Add(std::optional<std::uint32_t> adapter, std::optional<std::uint32_t> target, const char* feature,
             const Outcome& outcome) {
        // The cells must follow the column order of `features_`.
        features_.AddRow({
            adapter ? Cell::Number(*adapter) : Cell::Json(nullptr, "-"),
            target ? Cell::Number(*target) : Cell::Json(nullptr, "-"),
            Cell::Text(std::string_view(feature)),
            Cell::Text(outcome.status),
            outcome.detail.empty() ? Cell::Json(nullptr, "-") : Cell::Text(outcome.detail),
            Cell::Json(outcome.reason, outcome.reasonText),
        });
        // Only failed queries become failures of the walk; "not supported" and "not reachable" are
        // rows and nothing more.
        if (outcome.status == "query failed") {
            const Subject subject{adapter, target, feature};
            if (outcome.logged) {
                failures_.push_back(Failure::Logged(subject, *outcome.logged));
            } else {
                // Reached when the read returned nothing or threw while the library logged no
                // failure, so there is no result code to pass on.
                Failure failure;
                failure.subject = subject;
                failure.text = subject.Text() + ": the read failed without a reason logged";
                failures_.push_back(std::move(failure));
            }
        }
    }

    void PowerFeatures(const VorkalApi::GfxAdapter& adapter);
    void VideoFeatures(const VorkalApi::GfxAdapter& adapter);
    void DisplayFeatures(const VorkalApi::GfxDisplay& display);

    Session& session_;
    VorkalApi::Wrapper& wrapper_;
    const LibraryFacts& facts_;
    std::vector<Failure> failures_;
    // Each pair is the table's heading and the JSON member's name. Rows are added by Add alone.
    Table features_{{{"Adapter", "AdapterIndex"},
                     {"Display", "TargetId"},
                     {"Feature", "Feature"},
                     {"Status", "Status"},
                     {"Detail", "Detail"},
                     {"Reason", "Reason"}}};
};

// Listed by every power feature beside its own operation, so a vendor entry lacking for the
// capabilities makes the feature "not reachable" before its flag is looked at.
constexpr std::string_view kCaps = "GetPowerOptimizationCaps";

// Reads the capabilities once, then gives five rows: FBC, PSR, LRR, DPST and LACE. Each row's flag
// is tested first, and the setting itself is read only when the flag is there.
void Walker::PowerFeatures(const VorkalApi::GfxAdapter& adapter) {
    const std::uint32_t index = adapter.AdapterIndex;
    std::vector<VorkalApi::LoggedFailure> capsFailures;
    VorkalApi::PowerOptimizationSettings caps;
    // The outcome is dropped; what counts is `caps` and `capsFailures`. No operation is named
    // because the feature rows below name kCaps themselves and so report a missing entry.
    Query(
        {},
        [&]() -> std::optional<Outcome> {
            caps = wrapper_.GetPowerOptimizationCaps(index);
            return Outcome{};
        },
        &capsFailures);
    // A feature no display reports is not supported, unless reading the capabilities failed.
    const auto unsupported = [&](const std::string& flag) {
        return capsFailures.empty() ? NotSupported(flag) : Failed(capsFailures);
    };

    struct Simple {
        const char* name;
        VorkalApi::vkl_power_optimization_flag_t flag;
        bool supported;
        const char* flagText;
    };
    // Copies the flags out of `caps`, so it must come after the capabilities read.
    const Simple simple[] = {
        {"FBC", VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_FBC, caps.Fbc,
         "no attached display reports VKL_POWER_OPTIMIZATION_FLAG_FBC"},
        {"PSR", VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_PSR, caps.Psr,
         "no attached display reports VKL_POWER_OPTIMIZATION_FLAG_PSR"},
        {"LRR", VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_LRR, caps.Lrr,
         "no attached display reports VKL_POWER_OPTIMIZATION_FLAG_LRR"},
    };
    for (const Simple& feature : simple) {
        Add(index, std::nullopt, feature.name,
            Query({kCaps, "GetSetPowerOptimizationSetting"}, [&]() -> std::optional<Outcome> {
                if (!feature.supported) {
                    return unsupported(feature.flagText);
                }
                VorkalApi::PowerSettingsRequest request;
                // Names which of the three settings to read. The other fields keep their defaults;
                // any change here must keep the call a read, since the walk sets nothing.
                request.Setting = feature.flag;
                if (!wrapper_.GetSetPowerOptimizationSetting(index, request)) {
                    return std::nullopt;
                }
                return Supported(OnOff(request.Enable));
            }));
    }
    Add(index, std::nullopt, "DPST", Query({kCaps, "GetSetDpst"}, [&]() -> std::optional<Outcome> {
            if (!caps.Dpst) {
                return unsupported(
                    "no attached display reports VKL_POWER_OPTIMIZATION_FLAG_DPST with backlight or OPST "
                    "(DpstSupportedFeatures 0x1 or 0x4)");
            }
            VorkalApi::DpstSettingRequest request;
            if (!wrapper_.GetSetDpst(index, request)) {
                return std::nullopt;
            }
            // Gives, for instance, "on, level 3 (1 to 6)".
            return Supported(OnOff(request.DpstEnable) + Printf(", level %u (%u to %u)", request.DpstInfo.Level,
                                                                request.DpstInfo.MinLevel, request.DpstInfo.MaxLevel));
        }));
    Add(index, std::nullopt, "LACE", Query({kCaps, "GetSetLace"}, [&]() -> std::optional<Outcome> {
            if (!caps.Lace) {
                return unsupported("no attached display reports VKL_POWER_OPTIMIZATION_FLAG_LACE");
            }
            VorkalApi::LaceSettingRequest request;
            if (!wrapper_.GetSetLace(index, request)) {
                return std::nullopt;
            }
            return Supported(OnOff(request.Enable));
        }));
}

// A video feature's detail: on or off, and its level where its record has one (a field named
// Level or Value).
std::string VideoDetail(VorkalApi::VideoSettingsRequest& request, VorkalApi::vkl_video_processing_feature_t feature) {
    std::string detail;
    for (const Names::VideoField& field : Names::kVideoFields) {
        if (field.feature != feature) {
            continue;
        }
        const Names::FieldRef value = field.in(request);
        const std::string_view name = field.name;
        if (name == "Enable") {
            // Put in front of what is there, so that the table's field order doesn't matter: a
            // level of 3 met before Enable still gives "on, level 3".
            detail = OnOff(*std::get<bool*>(value)) + detail;
        } else if (name == "Level" || name == "Value") {
            // The pointer type asked for must match the one the field table holds for that name:
            // uint32_t for Level and Value, bool for Enable.
            detail += Printf(name == "Level" ? ", level %u" : ", value %u", *std::get<std::uint32_t*>(value));
        }
    }
    return detail;
}

void Walker::VideoFeatures(const VorkalApi::GfxAdapter& adapter) {
    const bool media = (adapter.SupportedSubfunctionFlags & VorkalApi::VKL_SUPPORTED_FUNCTIONS_FLAG_MEDIA) != 0;
    // Every feature of the names table gets its row, whether or not the adapter has the media
    // group.
    for (const Names::VideoFeature& video : Names::kVideoFeatures) {
        std::vector<VorkalApi::LoggedFailure> failures;
        Outcome outcome = Query(
            {"GetSetVideoSetting"},
            [&]() -> std::optional<Outcome> {
                VorkalApi::VideoSettingsRequest request;
                request.Setting = video.setting;
                if (!wrapper_.GetSetVideoSetting(adapter.AdapterIndex, request)) {
                    return std::nullopt;
                }
                return Supported(VideoDetail(request, video.setting));
            },
            &failures);
        // The library never asks the adapter which features it has; a failing read of an
        // adapter without the media function group is put down to that group.
        if (outcome.status == "query failed" && !media) {
            outcome = NotSupported("adapter lacks VKL_SUPPORTED_FUNCTIONS_FLAG_MEDIA");
        }
        Add(adapter.AdapterIndex, std::nullopt, video.key, outcome);
    }
}

void Walker::DisplayFeatures(const VorkalApi::GfxDisplay& display) {
    const std::uint32_t adapter = display.AdapterIndex;
    const std::uint32_t target = display.TargetId;
    Add(adapter, target, "Scaling",
        Query({"GetSupportedScalingCapability", "GetCurrentScaling"}, [&]() -> std::optional<Outcome> {
            VorkalApi::DisplayScalingValues caps;
            if (!wrapper_.GetSupportedScalingCapability(adapter, target, caps)) {
                return std::nullopt;
            }
            // Tested before the current scaling is read, so a display without any scaling type is
            // "not supported" and not a failed query.
            if (static_cast<std::uint32_t>(caps.ScalingType) == 0) {
                return NotSupported("display reports SupportedScalingTypes 0");
            }
            VorkalApi::DisplayScalingValues current;
            if (!wrapper_.GetCurrentScaling(adapter, target, current)) {
                return std::nullopt;
            }
            // Gives, for instance, "types 0x7, current 0x2 enabled".
            return Supported(Printf("types 0x%X, current 0x%X ", static_cast<unsigned>(caps.ScalingType),
                                    static_cast<unsigned>(current.ScalingType)) +
                             (current.Enable ? "enabled" : "disabled"));
        }));
    Add(adapter, target, "OutputFormat", Query({"GetOverrideOutputFormat"}, [&]() -> std::optional<Outcome> {
            VorkalApi::OverrideOutputFormatValues format;
            if (!wrapper_.GetOverrideOutputFormat(adapter, target, format)) {
                return std::nullopt;
            }
            // Each pair is the current value, then the mask of supported ones: "BPC 0x2 of 0x6,
            // encoding 0x1 of 0x3".
            return Supported(Printf("BPC 0x%X of 0x%X, encoding 0x%X of 0x%X", static_cast<unsigned>(format.OutputBPC),
                                    static_cast<unsigned>(format.SupportedBPC),
                                    static_cast<unsigned>(format.OutputEncoding),
                                    static_cast<unsigned>(format.SupportedEncoding)));
        }));
}

const char* SourceText(VorkalApi::VendorLibrarySource source) {
    // With no default case, a compiler that warns about unhandled enumerators points here when a
    // source is added; until it has a case, it would read "not loaded".
    switch (source) {
        case VorkalApi::VendorLibrarySource::DefaultName:
            return "default name";
        case VorkalApi::VendorLibrarySource::RuntimePath:
            return "runtime path";
        case VorkalApi::VendorLibrarySource::NotLoaded:
            break;
    }
    return "not loaded";
}

// High part first in the table, eight digits each: high 0 and low 0x1A2B show as
// "00000000-00001A2B". The JSON keeps the two parts as plain numbers.
Cell AdapterIdCell(const VorkalApi::LUID& id) {
    return Cell::Json({{"LowPart", id.LowPart}, {"HighPart", id.HighPart}},
                      Printf("%08X-%08X", id.HighPart, id.LowPart));
}

// Adds the sections in the document's order: Library, VendorLibrary, Adapters, Displays, Features.
// The first four come from facts and lists already held; the features make the vendor reads.
std::vector<Failure> Walker::Run(Document& document) {
    Record library;
    library.Add({"Version", "Version"}, Cell::Text(std::u16string_view(VorkalApi::Diagnostics::LibraryVersion())))
        .Add({"Platform", "Platform"}, Cell::Text(std::u16string_view(VorkalApi::Diagnostics::PlatformName())));
    document.Add("Library", std::move(library));

    // The same list twice: an array for JSON, which is empty when nothing is missing, and a
    // comma-separated text, shown as "none" then.
    Json missing = Json::array();
    std::string missingText;
    for (const std::u16string& name : facts_.missingEntries) {
        missing.push_back(Platform::Utf16ToUtf8(name));
        missingText += (missingText.empty() ? "" : ", ") + Platform::Utf16ToUtf8(name);
    }
    // While nothing is loaded there is no file and no entry to tell of: only what was tried, why
    // it failed, and what to try next.
    const bool loaded = facts_.vendorLibrary.Source != VorkalApi::VendorLibrarySource::NotLoaded;
    Record vendor;
    vendor.Add({"Found by", "Source"}, Cell::Text(std::string_view(SourceText(facts_.vendorLibrary.Source))))
        .Add({"Requested", "RequestedPath"}, Cell::Text(std::u16string_view(facts_.vendorLibrary.RequestedPath)));
    if (loaded) {
        vendor.Add({"Loaded file", "LoadedFile"}, Cell::Text(std::u16string_view(facts_.vendorLibrary.LoadedFile)))
            .Add({"Missing entries", "MissingEntries"},
                 Cell::Json(missing, missingText.empty() ? "none" : missingText));
    }
    vendor.Add({"Load error", "LoadError"},
               facts_.loadError.empty() ? Cell::Json(nullptr, "-") : Cell::Text(std::string_view(facts_.loadError)));
    if (!loaded) {
        // The advice depends on whether the load that failed was of the default name or of a file
        // someone asked for; RequestedPath holds what was tried, as ReadLibraryFacts fills it in.
        const bool defaultName = facts_.vendorLibrary.RequestedPath == DefaultVendorLibraryName();
        vendor.Add({"Next step", "NextStep"},
                   Cell::Text(std::string_view(
                       defaultName ? "name the vendor library's file with --vendor-lib PATH, or run on the simulated "
                                     "VorkalLib with --sim SCENARIO (VORKAL_SIM_LIBRARY names its file)"
                                   : "check the file requested (see the load error) or name another with --vendor-lib "
                                     "PATH, or run on the simulated VorkalLib with --sim SCENARIO")));
    }
    document.Add("VendorLibrary", std::move(vendor));

    Table adapters({{"Index", "AdapterIndex"},
                    {"Adapter id", "AdapterId"},
                    {"Vendor", "VendorId"},
                    {"Device", "DeviceId"},
                    {"Revision", "RevisionId"},
                    {"Name", "Name"},
                    {"Driver", "DriverVersion"},
                    {"Graphics", "IsGraphicsDevice"},
                    {"Functions", "SupportedSubfunctionFlags"}});
    for (const VorkalApi::GfxAdapter& adapter : session_.adapters) {
        adapters.AddRow({Cell::Number(adapter.AdapterIndex), AdapterIdCell(adapter.AdapterId),
                         Cell::Hex(adapter.VendorId), Cell::Hex(adapter.DeviceId), Cell::Number(adapter.RevisionId),
                         Cell::Text(adapter.Name), Cell::Text(adapter.DriverVersion),
                         Cell::Flag(adapter.IsGraphicsDevice),
                         Names::FlagsCell(adapter.SupportedSubfunctionFlags, Names::kSubfunctionFlags)});
    }
    document.Add("Adapters", std::move(adapters));

    Table displays({{"Adapter", "AdapterIndex"}, {"Target", "TargetId"}, {"Active", "IsDisplayActive"}});
    for (const VorkalApi::GfxDisplay& display : session_.displays) {
        displays.AddRow(
            {Cell::Number(display.AdapterIndex), Cell::Number(display.TargetId), Cell::Flag(display.IsDisplayActive)});
    }
    document.Add("Displays", std::move(displays));

    // Made just before the feature reads, so its waiting time counts from here; it is destroyed,
    // and its line erased, when Run returns.
    Progress progress;
    std::size_t done = 0;
    for (const VorkalApi::GfxAdapter& adapter : session_.adapters) {
        PowerFeatures(adapter);
        VideoFeatures(adapter);
        for (const VorkalApi::GfxDisplay& display : session_.displays) {
            // Groups the rows by adapter: its power rows, its video rows, then those of its own
            // displays. The count rises only for displays matched to an adapter, while the total
            // is that of the whole session.
            if (display.AdapterIndex == adapter.AdapterIndex) {
                DisplayFeatures(display);
                progress.Display(++done, session_.displays.size());
            }
        }
    }
    document.Add("Features", std::move(features_));
    // A member isn't moved by a plain return, so the move is spelled out to spare copying the
    // list.
    return std::move(failures_);
}

} // namespace

// Takes a snapshot: a later load or unload doesn't show in it, so it should be read after the
// session has loaded its library.
LibraryFacts ReadLibraryFacts() {
    LibraryFacts facts{VorkalApi::Diagnostics::VendorLibrary(), {}, VendorLibraryProblem()};
    // A file that loaded may lack the loader's own entries too. While none is loaded, nothing
    // is listed: every entry is missing then, which tells nothing.
    if (facts.vendorLibrary.Source != VorkalApi::VendorLibrarySource::NotLoaded) {
        // These three come first in the list, before the entries that MissingEntries adds.
        for (const char16_t* entry : {u"vklInit", u"vklClose", u"vklSetRuntimePath"}) {
            if (!VorkalApi::Diagnostics::HasEntry(entry)) {
                facts.missingEntries.emplace_back(entry);
            }
        }
    }
    if (facts.vendorLibrary.Source == VorkalApi::VendorLibrarySource::NotLoaded) {
        // If no load failure is recorded, RequestedPath stays as VendorLibrary gave it.
        if (const std::optional<VorkalApi::VendorLoadFailure> load = VorkalApi::Diagnostics::LastLoadFailure()) {
            facts.vendorLibrary.RequestedPath = load->TriedPath; // the file or name it tried
        }
        return facts;
    }
    for (std::u16string& entry : VorkalApi::Diagnostics::MissingEntries()) {
        facts.missingEntries.push_back(std::move(entry));
    }
    return facts;
}

// A new Walker for each call, so rows and failures of an earlier walk never mix in.
std::vector<Failure> Walk(Session& session, const LibraryFacts& facts, Document& document) {
    return Walker(session, facts).Run(document);
}

} // namespace Vorkalctl::Report
