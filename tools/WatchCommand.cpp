// vorkalctl watch: polls the adapter and display inventory (TopologyWatch) and prints one line
// per change as it is seen (JSON Lines with --json; the library's own lines then go to standard
// error), until Ctrl-C or --count polls. With
// --apply it applies a profile whenever a display of it appears (the displays present at the
// start count as appearing) and prints a line per setting applied.
#include <atomic>
#include <chrono>
#include <csignal>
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

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) {
    interrupted = 1;
}

struct WatchOptions {
    std::uint32_t intervalMs = 1000;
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
    return adapter.Name ? Platform::Utf16ToUtf8(*adapter.Name) : std::string("-");
}

std::string Line(const TopologyChange& change, bool json) {
    const bool aboutDisplay = change.ChangeKind >= TopologyChange::Kind::DisplayAttached;
    if (json) {
        nlohmann::ordered_json line = {{"Change", ChangeText(change.ChangeKind)},
                                       {"AdapterIndex", change.Adapter.AdapterIndex},
                                       {"Adapter", AdapterName(change.Adapter)}};
        if (aboutDisplay) {
            line["Display"] = DisplayJson(change.Display);
        }
        if (change.ChangeKind == TopologyChange::Kind::DisplayChanged) {
            line["Previous"] = DisplayJson(change.Previous);
        }
        return line.dump();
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
    return text;
}

std::string ResultLine(const VorkalApi::SettingResult& result, bool json) {
    const VorkalApi::SettingDifference& difference = result.Difference;
    static const char* const kOutcomes[] = {
        "applied", "adjusted", "failed", "not supported", "adapter not present", "display not present"};
    const char* outcome = kOutcomes[static_cast<int>(result.Outcome)];
    const std::string setting = VorkalProfile::SettingName(difference.Key);
    if (json) {
        nlohmann::ordered_json line = {{"Change", "setting applied"},
                                       {"Adapter", VorkalProfile::AdapterText(difference.Adapter)},
                                       {"TargetId", difference.TargetId ? nlohmann::ordered_json(*difference.TargetId)
                                                                        : nlohmann::ordered_json(nullptr)},
                                       {"Setting", setting},
                                       {"Result", outcome}};
        return line.dump();
    }
    return "setting applied: " + VorkalProfile::AdapterText(difference.Adapter) +
           (difference.TargetId ? ", display " + std::to_string(*difference.TargetId) : std::string()) + ", " +
           setting + ": " + outcome;
}

// Whether the profile has settings for a display of this target id on an adapter of these ids
// and name (which of identical adapters it is, Apply decides).
bool ProfileNames(const VorkalApi::Profile& profile, const TopologyChange& change) {
    const VorkalApi::GfxAdapter& adapter = change.Adapter;
    for (const VorkalApi::AdapterProfile& wanted : profile.Adapters) {
        const VorkalApi::AdapterIdentity& identity = wanted.Identity;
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
    interrupted = 0;
    const auto previous = std::signal(SIGINT, OnInterrupt);
    VorkalApi::TopologyWatch watch(session.wrapper);
    int status = kExitSuccess;
    for (std::uint32_t polls = 0; !options.count || polls < *options.count; ++polls) {
        if (polls > 0) {
            // Slept in slices, so Ctrl-C ends the wait at once.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.intervalMs);
            while (interrupted == 0 && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::uint32_t>(options.intervalMs, 20)));
            }
        }
        if (interrupted != 0) {
            break;
        }
        const auto changes = watch.Poll();
        if (!changes) {
            status = kExitLibraryFailure; // the library's line says why; the watch goes on
            continue;
        }
        bool named = false;
        for (const TopologyChange& change : *changes) {
            if (!session.emit(Line(change, session.json))) {
                std::signal(SIGINT, previous);
                throw UsageError("cannot write the watch's output");
            }
            named = named || (profile && change.ChangeKind == TopologyChange::Kind::DisplayAttached &&
                              ProfileNames(*profile, change));
        }
        if (named) {
            // Apply takes an inventory of its own; the next poll still compares with this one.
            for (const VorkalApi::SettingResult& result :
                 VorkalApi::SettingsProfile::Apply(session.wrapper, *profile)) {
                session.emit(ResultLine(result, session.json));
            }
        }
    }
    std::signal(SIGINT, previous);
    return status;
}

void RegisterWatchCommand(Commands& commands) {
    auto options = std::make_shared<WatchOptions>();
    CLI::App* watch =
        commands.Add("watch", "Print a line per adapter or display that appears, goes or changes, until Ctrl-C",
                     [options](Session& session, Document&) { return Watch(session, *options); });
    watch->add_option("--interval", options->intervalMs, "Milliseconds between polls (default 1000)")
        ->check(CLI::Range(1u, 3600000u));
    watch->add_option("--count", options->count, "Stop after this many polls");
    watch->add_option("--apply", options->applyFile,
                      "Apply this profile whenever a display it has settings for appears");
}

const Registrar registrar{RegisterWatchCommand};

} // namespace
} // namespace Vorkalctl
