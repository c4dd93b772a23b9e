// vorkalctl watch: polls the adapter and display inventory (TopologyWatch) and prints one line
// per change as it is seen (JSON Lines with --json, each with its "Time"; the library's own
// lines then go to standard error), until Ctrl-C, SIGTERM, SIGHUP or --count polls. A machine
// without an adapter yet is watched like any other. A failed listing is no change: it makes the
// exit status 1 and the watch goes on. With --apply it applies a profile whenever a display of
// it appears (the displays present at the start count as appearing) and prints a line per
// setting: applied, failed (with the library's failure) or skipped (with the reason); a failed
// setting makes the exit status 1.
#include <chrono>
#include <memory>
#include <thread>

#include "platform/Platform.h"
#include "profile/ProfileDocument.h"
#include "tools/Commands.h"
#include "tools/ProfileCommands.h"
#include "wrapper/TopologyWatch.h"

namespace Vorkalctl {
namespace {

using VorkalApi::TopologyChange;

// Stop requests end the watch between two lines rather than the process, while it runs.
class StopRequests {
public:
    StopRequests() { Platform::CatchStopRequests(); }
    ~StopRequests() { Platform::ReleaseStopRequests(); }
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;
};

struct WatchOptions {
    std::uint32_t intervalMs = 1000;
    // Empty means no limit; 0 ends the loop before its first poll.
    std::optional<std::uint32_t> count;
    std::string applyFile;
};

const char* ChangeText(TopologyChange::Kind kind) {
    switch (kind) {
        case TopologyChange::Kind::AdapterAdded:
            return "adapter added";
        case TopologyChange::Kind::AdapterRemoved:
            return "adapter removed";
        case TopologyChange::Kind::DisplayAttached:
            return "display attached";
        case TopologyChange::Kind::DisplayRemoved:
            return "display removed";
        case TopologyChange::Kind::DisplayChanged:
            return "display changed";
    }
    // Reached only by a value outside the enumerators above. With no default case, a compiler that
    // checks enum switches can point out a kind that has no text.
    return "?";
}

nlohmann::ordered_json DisplayJson(const VorkalApi::GfxDisplay& display) {
    return {{"AdapterIndex", display.AdapterIndex},
            {"TargetId", display.TargetId},
            {"DisplayOutputType", display.DisplayOutputType},
            {"IsDisplayActive", display.IsDisplayActive},
            {"IsDisplayAttached", display.IsDisplayAttached}};
}

std::string AdapterName(const VorkalApi::GfxAdapter& adapter) {
    // An adapter without a name prints as "-", whereas ProfileNames compares it as an empty name.
    return adapter.Name ? Platform::Utf16ToUtf8(*adapter.Name) : std::string("-");
}

// A line of the watch: its JSON object, and its text.
struct WatchLine {
    nlohmann::ordered_json json;
    std::string text;
};

WatchLine Line(const TopologyChange& change) {
    const bool aboutDisplay = change.ChangeKind >= TopologyChange::Kind::DisplayAttached;
    nlohmann::ordered_json line = {{"Change", ChangeText(change.ChangeKind)},
                                   {"AdapterIndex", change.Adapter.AdapterIndex},
                                   {"Adapter", AdapterName(change.Adapter)}};
    if (aboutDisplay) {
        line["Display"] = DisplayJson(change.Display);
    }
    if (change.ChangeKind == TopologyChange::Kind::DisplayChanged) {
        line["Previous"] = DisplayJson(change.Previous);
    }
    std::string text = std::string(ChangeText(change.ChangeKind)) + ": adapter " +
                       std::to_string(change.Adapter.AdapterIndex) + " (" + AdapterName(change.Adapter) + ")";
    if (aboutDisplay) {
        text += ", display " + std::to_string(change.Display.TargetId) +
                (change.Display.IsDisplayActive ? ", active" : ", inactive");
    }
    if (change.ChangeKind == TopologyChange::Kind::DisplayChanged) {
        text += std::string(" (was ") + (change.Previous.IsDisplayActive ? "active" : "inactive") + ", output type " +
                std::to_string(change.Previous.DisplayOutputType) + ", now output type " +
                std::to_string(change.Display.DisplayOutputType) + ")";
    }
    return {std::move(line), std::move(text)};
}

bool Skipped(VorkalApi::ApplyOutcome outcome) {
    return outcome == VorkalApi::ApplyOutcome::NotSupported || outcome == VorkalApi::ApplyOutcome::AdapterNotPresent ||
           outcome == VorkalApi::ApplyOutcome::DisplayNotPresent;
}

// "setting applied" (applied or adjusted), "setting failed" (failed, not taken, or on a display
// the adapter could not list) with the library's failure, or "setting skipped" with the reason
// nothing was sent.
WatchLine ResultLine(const VorkalApi::SettingResult& result) {
    const VorkalApi::SettingDifference& difference = result.Difference;
    const bool failed = ResultFails(result.Outcome);
    const std::string change = failed                    ? "setting failed"
                               : Skipped(result.Outcome) ? "setting skipped"
                                                         : "setting applied";
    const std::string outcome = OutcomeText(result.Outcome);
    const std::string setting = VorkalProfile::SettingName(difference.Key);
    nlohmann::ordered_json line = {{"Change", change},
                                   {"Adapter", VorkalProfile::AdapterText(difference.Adapter)},
                                   {"TargetId", difference.TargetId ? nlohmann::ordered_json(*difference.TargetId)
                                                                    : nlohmann::ordered_json(nullptr)},
                                   {"Setting", setting},
                                   {"Result", failed                    ? "failed"
                                              : Skipped(result.Outcome) ? "skipped"
                                                                        : outcome}};
    std::string detail = outcome;
    if (failed) {
        line["Failure"] = result.Failure ? FailureJson(*result.Failure) : nlohmann::ordered_json(nullptr);
        detail = result.Failure ? Failure::Logged({}, *result.Failure).text
                 : result.Outcome == VorkalApi::ApplyOutcome::NotTaken
                     ? std::string("the set was not taken")
                     : std::string("the set failed without a reason logged");
    } else if (Skipped(result.Outcome)) {
        line["Reason"] = outcome;
    }
    return {std::move(line),
            change + ": " + VorkalProfile::AdapterText(difference.Adapter) +
                (difference.TargetId ? ", display " + std::to_string(*difference.TargetId) : std::string()) + ", " +
                setting + ": " + detail};
}

// Whether the profile has settings for a display of this target id on an adapter of these ids
// and name (which of identical adapters it is, Apply decides).
bool ProfileNames(const VorkalApi::Profile& profile, const TopologyChange& change) {
    const VorkalApi::GfxAdapter& adapter = change.Adapter;
    for (const VorkalApi::AdapterProfile& wanted : profile.Adapters) {
        const VorkalApi::AdapterIdentity& identity = wanted.Identity;
        // A missing adapter name equals an empty one in the profile. A match does not end the
        // search: another entry with the same identity may hold the target id.
        if (identity.VendorId != adapter.VendorId || identity.DeviceId != adapter.DeviceId ||
            identity.RevisionId != adapter.RevisionId || identity.Name != adapter.Name.value_or(u"")) {
            continue;
        }
        for (const VorkalApi::DisplayProfile& display : wanted.Displays) {
            if (display.TargetId == change.Display.TargetId) {
                return true;
            }
        }
    }
    return false;
}

int Watch(Session& session, const WatchOptions& options) {
    std::optional<VorkalApi::Profile> profile;
    if (!options.applyFile.empty()) {
        profile = ReadProfile(options.applyFile);
    }
    const auto print = [&session](const WatchLine& line) {
        if (!session.emit(session.json ? JsonText(WithTime(line.json), -1) : EscapeControls(line.text))) {
            throw UsageError("cannot write the watch's output");
        }
    };
    const StopRequests stopRequests;
    VorkalApi::TopologyWatch watch(session.wrapper);
    int status = kExitSuccess;
    for (std::uint32_t polls = 0; !options.count || polls < *options.count; ++polls) {
        if (polls > 0) {
            // Slept in slices, so that a stop request ends the wait at once.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.intervalMs);
            while (!Platform::StopRequested() && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::uint32_t>(options.intervalMs, 20)));
            }
        }
        if (Platform::StopRequested()) {
            break;
        }
        const auto changes = watch.Poll();
        // A listing that failed is no change; the library's line says why, and the watch goes on.
        if (!changes || !VorkalApi::Diagnostics::DisplayListingFailures(session.wrapper).empty()) {
            status = kExitLibraryFailure;
        }
        if (!changes) {
            continue;
        }
        bool named = false;
        for (const TopologyChange& change : *changes) {
            print(Line(change));
            named = named || (profile && change.ChangeKind == TopologyChange::Kind::DisplayAttached &&
                              ProfileNames(*profile, change));
        }
        if (named) {
            // Apply takes an inventory of its own; the next poll still compares with this one.
            const VorkalApi::ApplyReport report = VorkalApi::SettingsProfile::Apply(session.wrapper, *profile);
            if (report.InventoryFailure) {
                status = kExitLibraryFailure; // nothing was set; the library's line says why
            }
            for (const VorkalApi::SettingResult& result : report.Results) {
                print(ResultLine(result));
                if (ResultFails(result.Outcome)) {
                    status = kExitLibraryFailure;
                }
            }
        }
    }
    return status;
}

void RegisterWatchCommand(Commands& commands) {
    auto options = std::make_shared<WatchOptions>();
    CLI::App* watch =
        commands.Add("watch", "Print a line per adapter or display that appears, goes or changes, until Ctrl-C",
                     [options](Session& session, Document&) { return Watch(session, *options); });
    watch->add_option("--interval", options->intervalMs, "Milliseconds between polls (default 1000)")
        ->check(Between(1, 3600000));
    watch->add_option("--count", options->count, "Stop after this many polls");
    watch->add_option("--apply", options->applyFile,
                      "Apply this profile whenever a display it has settings for appears");
    Commands::InGroup(watch, CommandGroup::Inventory);
    commands.RunsWithoutAdapters(watch);
    commands.ReportsAsItGoes(watch);
}

const Registrar registrar{RegisterWatchCommand};

} // namespace
} // namespace Vorkalctl
