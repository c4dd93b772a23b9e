// vorkalctl power, dpst, lace: the power features of an adapter's attached displays, read and
// changed through GetPowerOptimizationCaps, GetSetPowerOptimizationSetting, GetSetDpst and
// GetSetLace. A read or change the library refuses, or that fails on one of the displays it
// tries, exits 1 with the failure. Every change is preceded and followed by a read, and the
// command shows what the displays then report, not what was asked, judged against what was
// (tools/JudgedSet.h). A DPST level outside the range the display reports is refused unless
// forced, and one that does not fit the level's byte always.
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>

#include "platform/Platform.h"
#include "tools/Commands.h"
#include "tools/JudgedSet.h"
#include "tools/Names.h"

namespace {

using Vorkalctl::Cell;
using Vorkalctl::Record;

// The tables in Names are used both to read option words (AddChoice) and to print cells
// (NameCell), so a name the tool shows is one it also accepts. They are references, so no table is
// copied.
const auto& kFeatures = Vorkalctl::Names::kPowerFeatures;
const auto& kSources = Vorkalctl::Names::kPowerSources;
const auto& kPlans = Vorkalctl::Names::kPowerPlans;

using Vorkalctl::Names::NameCell;

// Value is the type the name table holds and Field the type of the variable filled, deduced apart
// because they need not be the same. CLI11 keeps a reference to `value` and writes it while
// parsing, so it must outlive this call. The option is returned so that a caller can add
// required().
template <class Value, class Field>
CLI::Option* AddChoice(CLI::App* command, const std::string& name, Field& value,
                       const std::map<std::string, Value>& names, const std::string& description) {
    // transform rewrites the word typed before CLI11 converts it to the field's type.
    return command->add_option(name, value, description)
        ->transform(Vorkalctl::NamedValues(Vorkalctl::NamedNumbers(names), Vorkalctl::Numbers::Members));
}

// --enable, --epsm: on or off, in any of the switch's words.
template <class Field>
CLI::Option* AddSwitch(CLI::App* command, const std::string& name, Field& value, const std::string& description) {
    // Field is a plain bool in the power and LACE requests and an optional<bool> in DpstOptions,
    // where a switch not given stays empty.
    return command->add_option(name, value, description)
        ->transform(Vorkalctl::NamedValues(Vorkalctl::SwitchWords(), Vorkalctl::Numbers::None));
}

// --source and --plan, balanced on AC unless given.
template <class Request>
void AddSourceAndPlan(CLI::App* command, Request& request) {
    // The defaults named in the two help texts are those the request already holds when it is
    // built; nothing here assigns them.
    AddChoice(command, "--source", request.PowerSource, kSources, "Power source: ac or dc (default ac)");
    AddChoice(command, "--plan", request.PowerPlan, kPlans,
              "Power plan: balanced, high-performance or power-saver (default balanced)");
}

// For an operation that failed without logging why: no attached display of the adapter has
// the feature `supported` tells of.
std::function<std::string()> NoDisplaySupports(Vorkalctl::Session& session,
                                               bool VorkalApi::PowerOptimizationSettings::*supported) {
    // The caps are read when the returned function is called, not when it is made. The session is
    // captured by reference, so the function must not be kept beyond it.
    return [&session, supported]() -> std::string {
        const std::uint32_t adapterIndex = session.subject.adapter.value_or(0);
        // An empty text means that a display does have the feature, so missing support does not
        // explain the failure and no reason is given.
        if (session.wrapper.GetPowerOptimizationCaps(adapterIndex).*supported) {
            return {};
        }
        return "no attached display of adapter " + std::to_string(adapterIndex) + " supports " +
               session.subject.feature;
    };
}

// Gives a pointer to the caps flag of a feature, so that NoDisplaySupports can test whichever one
// the request names. FBC and PSR have cases of their own; LRR is reached through the default, so a
// feature added to kFeatures needs a case here or it would be judged by the LRR flag.
bool VorkalApi::PowerOptimizationSettings::*CapOf(VorkalApi::vkl_power_optimization_flag_t feature) {
    switch (feature) {
        case VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_FBC:
            return &VorkalApi::PowerOptimizationSettings::Fbc;
        case VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_PSR:
            return &VorkalApi::PowerOptimizationSettings::Psr;
        default:
            return &VorkalApi::PowerOptimizationSettings::Lrr;
    }
}

std::string UpperCase(std::string text) {
    for (char& c : text) {
        // toupper is undefined for a negative int other than EOF, which a plain char above 127 can
        // become; the cast to unsigned char keeps the argument in range.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// A set, then a read of what the displays now report, shown whatever the set did: a failure of
// the set (on any display it tried) ends the command after the read, naming the displays it
// failed on (Failure::Displays).
void SetThenRead(const std::function<void()>& set, const std::function<void()>& read) {
    // The failure is kept in an optional because it has to survive its catch block: the read runs
    // first, and a bare `throw;` could no longer reach it afterwards. Only a CommandError is held
    // back this way; an exception of an unrelated type leaves at once, without the read.
    std::optional<Vorkalctl::CommandError> setFailure;
    try {
        set();
    } catch (const Vorkalctl::CommandError& e) {
        setFailure.emplace(e.failure());
    }
    try {
        read();
    } catch (const Vorkalctl::CommandError&) {
        // When both calls fail, the set's failure is the one reported and the read's is dropped.
        // When only the read fails, its own exception goes on unchanged.
        if (setFailure) {
            throw *setFailure;
        }
        throw;
    }
    if (setFailure) {
        throw *setFailure;
    }
}

std::string OnOff(bool enable) {
    return enable ? "on" : "off";
}

// A switch as a message names it: "on", "off".
std::string SwitchText(const VorkalApi::SettingValue& value, const VorkalApi::SettingValue&) {
    return OnOff(value.Enable);
}

// A judged set of an adapter's setting, `setting` as messages name it.
Vorkalctl::JudgedSet AdapterSet(std::uint32_t adapterIndex, std::string setting, VorkalApi::SettingKind kind) {
    // The values are given by position, so a change to the order of JudgedSet's members must be
    // followed here. SwitchText suits the on/off settings; DpstSet replaces it for a level. Plan,
    // source and feature are left for the caller to fill in where the setting has them.
    Vorkalctl::JudgedSet judged{
        "adapter " + std::to_string(adapterIndex), std::move(setting), {}, {}, {}, {}, {}, SwitchText};
    judged.key.Kind = kind;
    return judged;
}

int ShowCaps(Vorkalctl::Session& session, Vorkalctl::Document& document, std::uint32_t adapterIndex) {
    VorkalApi::PowerOptimizationSettings caps;
    // The call returns the caps and no success flag, so the lambda stores them through its capture
    // and answers true itself.
    session.Require("GetPowerOptimizationCaps", [&] {
        caps = session.wrapper.GetPowerOptimizationCaps(adapterIndex);
        return true;
    });
    Record record;
    record.Add({"FBC", "Fbc"}, Cell::Flag(caps.Fbc))
        .Add({"PSR", "Psr"}, Cell::Flag(caps.Psr))
        .Add({"DPST", "Dpst"}, Cell::Flag(caps.Dpst))
        .Add({"LRR", "Lrr"}, Cell::Flag(caps.Lrr))
        .Add({"DRRS", "Drrs"}, Cell::Flag(caps.Drrs))
        .Add({"LACE", "Lace"}, Cell::Flag(caps.Lace));
    document.Add("PowerCaps", std::move(record));
    return Vorkalctl::kExitSuccess;
}

// The options of one `power get` or `power set` command. CLI11 fills them while parsing and
// RunPowerSetting works on a copy.
struct PowerOptions {
    std::uint32_t adapterIndex = 0;
    VorkalApi::PowerSettingsRequest request;
};

// Called after a read: Enable is then what the displays report, while feature, source and plan are
// still those asked for.
void AddSetting(Vorkalctl::Document& document, const VorkalApi::PowerSettingsRequest& request) {
    Record record;
    record.Add({"Feature", "Setting"}, NameCell(kFeatures, request.Setting))
        .Add({"Source", "PowerSource"}, NameCell(kSources, request.PowerSource))
        .Add({"Plan", "PowerPlan"}, NameCell(kPlans, request.PowerPlan))
        .Add({"Enabled", "Enable"}, Cell::Flag(request.Enable));
    document.Add("PowerSetting", std::move(record));
}

// A read, or a set of a switch followed by a read (shown by `show`) and judged. `exchange` calls
// the operation (GetSetPowerOptimizationSetting, GetSetLace) with a request; `judged` names the
// setting.
template <class Request>
int ReadOrSwitch(Vorkalctl::Session& session, Vorkalctl::Document& document, std::uint32_t adapterIndex,
                 Request& request, const std::function<void(Request&)>& exchange,
                 const std::function<void(const Request&)>& show, Vorkalctl::JudgedSet judged) {
    // A read ORs the displays' states into Enable, so it starts from off.
    const auto readInto = [&](Request& read) {
        // Both fields are reset because the same request may just have carried a set. With IsSet
        // still true the call would change the setting again. With Enable still true after
        // `--enable on`, displays that are all off would give true OR false = true, and a set that
        // had no effect would look taken.
        read.IsSet = false;
        read.Enable = false;
        exchange(read);
    };
    const auto read = [&] {
        readInto(request);
        show(request);
    };
    // The get commands end here after a single read, with `judged` unused.
    if (!request.IsSet) {
        read();
        return Vorkalctl::kExitSuccess;
    }
    // The wanted state is copied out first, since the read after the set overwrites request.Enable
    // with what the displays report.
    judged.asked.Enable = request.Enable;
    // The first read works on a copy: readInto clears IsSet and Enable, and `request` must keep
    // both for the set that follows.
    Request before = request;
    readInto(before);
    judged.before.Enable = before.Enable;
    // Worked out before the set, from the state just read and the state asked for, so that the
    // result can be judged against it afterwards.
    judged.expected =
        VorkalApi::SettingsProfile::Expected(session.wrapper, adapterIndex, judged.key, judged.before, judged.asked);
    // `request` goes out here as it was parsed, IsSet true and Enable as asked; `read` then turns
    // the same object into a read and shows it. If either step fails this throws, and the judging
    // below is not reached.
    SetThenRead([&] { exchange(request); }, read);
    // Enable no longer holds the request but the state read back. For `--enable on` that the
    // displays did not take, asked.Enable is true and now.Enable false.
    judged.now.Enable = request.Enable;
    Vorkalctl::TellSets(session, document, {judged});
    return Vorkalctl::kExitSuccess;
}

// The options are taken by value, since ReadOrSwitch rewrites the request it is given; the
// registered options stay as parsed. The references below point into this copy, which lasts for
// the whole run.
int RunPowerSetting(Vorkalctl::Session& session, Vorkalctl::Document& document, PowerOptions options) {
    VorkalApi::PowerSettingsRequest& request = options.request;
    // Set before the first library call, because the text of NoDisplaySupports ends with this
    // name. A table name such as "psr" becomes "PSR".
    session.subject.feature = UpperCase(NameCell(kFeatures, request.Setting).text());
    Vorkalctl::JudgedSet judged =
        AdapterSet(options.adapterIndex, session.subject.feature, VorkalApi::SettingKind::PowerFeature);
    judged.key.Feature = request.Setting;
    judged.key.Plan = request.PowerPlan;
    judged.key.Source = request.PowerSource;
    // The template argument is written out because a lambda is not a std::function, so Request
    // could not be deduced from the two callbacks.
    return ReadOrSwitch<VorkalApi::PowerSettingsRequest>(
        session, document, options.adapterIndex, request,
        [&](VorkalApi::PowerSettingsRequest& sent) {
            session.Require(
                "GetSetPowerOptimizationSetting",
                [&] { return session.wrapper.GetSetPowerOptimizationSetting(options.adapterIndex, sent); },
                NoDisplaySupports(session, CapOf(request.Setting)));
        },
        [&](const VorkalApi::PowerSettingsRequest& read) { AddSetting(document, read); }, std::move(judged));
}

void RegisterPower(Vorkalctl::Commands& commands) {
    CLI::App* power = commands.AddGroup("power", "Power optimization features of an adapter's displays");
    Vorkalctl::Commands::InGroup(power, Vorkalctl::CommandGroup::Features);

    // Held by a shared_ptr because parsing and running happen after this function has returned:
    // the command's lambda owns a share, which keeps the variable the option writes to alive.
    auto capsAdapter = std::make_shared<std::uint32_t>(0);
    CLI::App* caps = commands.Add(
        "caps", "Show which power features any attached display supports (GetPowerOptimizationCaps)",
        [capsAdapter](Vorkalctl::Session& session, Vorkalctl::Document& document) {
            return ShowCaps(session, document, *capsAdapter);
        },
        power);
    Vorkalctl::AddAdapterOption(caps, *capsAdapter);

    // One body registers both commands. Each pass makes its own options, so the IsSet of `set`
    // cannot reach `get`.
    for (const bool isSet : {false, true}) {
        auto options = std::make_shared<PowerOptions>();
        options->request.IsSet = isSet;
        CLI::App* command = commands.Add(
            isSet ? "set" : "get",
            isSet ? "Switch FBC, PSR or LRR on every supporting display (GetSetPowerOptimizationSetting)"
                  : "Show whether FBC, PSR or LRR is on for any supporting display (GetSetPowerOptimizationSetting)",
            [options](Vorkalctl::Session& session, Vorkalctl::Document& document) {
                return RunPowerSetting(session, document, *options);
            },
            power);
        Vorkalctl::AddAdapterOption(command, options->adapterIndex);
        AddChoice(command, "--feature", options->request.Setting, kFeatures, "Feature: fbc, psr or lrr")->required();
        AddSourceAndPlan(command, options->request);
        // Only `set` has the switch, and there it is required: without it the request's initial
        // Enable would be sent as if it had been asked for.
        if (isSet) {
            AddSwitch(command, "--enable", options->request.Enable, "on or off")->required();
        }
    }
}

// ---- DPST ----

struct DpstOptions {
    std::uint32_t adapterIndex = 0;
    VorkalApi::DpstSettingRequest request;
    // Empty means not given, which is not the same as off. When enable, epsm and level are all
    // empty the run is a plain read.
    std::optional<bool> enable;
    std::optional<bool> epsm;
    std::optional<std::uint32_t> level;
    bool force = false; // send a level outside the display's range
};

// The highest level a set can carry: the vendor record holds a level in one byte.
constexpr std::uint32_t kHighestLevel = 255;

void AddDpstRecord(Vorkalctl::Document& document, const VorkalApi::DpstSettingRequest& request) {
    const VorkalApi::DpstInfo& info = request.DpstInfo;
    Record record;
    record.Add({"Source", "PowerSource"}, NameCell(kSources, request.PowerSource))
        .Add({"Plan", "PowerPlan"}, NameCell(kPlans, request.PowerPlan))
        .Add({"Enabled", "DpstEnable"}, Cell::Flag(request.DpstEnable))
        .Add({"Level", "Level"}, Cell::Number(info.Level))
        .Add({"Lowest level", "MinLevel"}, Cell::Number(info.MinLevel))
        .Add({"Highest level", "MaxLevel"}, Cell::Number(info.MaxLevel))
        .Add({"EPSM supported", "EpsmSupported"}, Cell::Flag(info.EpsmSupported))
        .Add({"EPSM enabled", "EpsmEnable"}, Cell::Flag(info.EpsmEnable))
        .Add({"OPST supported", "OpstSupported"}, Cell::Flag(info.OpstSupported));
    document.Add("Dpst", std::move(record));
}

// The setting a DPST set changes, as a judged set names it.
Vorkalctl::JudgedSet DpstSet(const DpstOptions& options) {
    using VorkalApi::SettingKind;
    // The order enable, epsm, level is the one RunDpst follows when it fills the request, so the
    // setting judged is the setting sent. The last case takes a level for granted: RunDpst returns
    // before this call when no change was given.
    Vorkalctl::JudgedSet judged = options.enable ? AdapterSet(options.adapterIndex, "DPST", SettingKind::DpstEnable)
                                  : options.epsm
                                      ? AdapterSet(options.adapterIndex, "EPSM", SettingKind::DpstEpsm)
                                      : AdapterSet(options.adapterIndex, "DPST level", SettingKind::DpstLevel);
    judged.key.Plan = options.request.PowerPlan;
    judged.key.Source = options.request.PowerSource;
    // A level is told as its number; without this the message would say "on" or "off" from Enable.
    if (options.level) {
        judged.text = [](const VorkalApi::SettingValue& value, const VorkalApi::SettingValue&) {
            return std::to_string(value.Level);
        };
    }
    // DPST and EPSM share the one Enable field, and key.Kind tells which is meant. `--epsm on`
    // leaves enable empty, so the inner value_or gives true; `--level 3` gives Enable false and
    // Level 3.
    judged.asked.Enable = options.enable.value_or(options.epsm.value_or(false));
    judged.asked.Level = options.level.value_or(0);
    return judged;
}

// Reduces a DPST read to the value a judged set compares. Used for the state before and after the
// change alike, so both are taken from the same fields. For a level key Enable is filled from EPSM
// too, and Level is the part that tells the setting.
VorkalApi::SettingValue DpstValue(const VorkalApi::SettingKey& key, const VorkalApi::DpstSettingRequest& read) {
    VorkalApi::SettingValue value;
    value.Enable = key.Kind == VorkalApi::SettingKind::DpstEnable ? read.DpstEnable : read.DpstInfo.EpsmEnable;
    value.Level = read.DpstInfo.Level;
    return value;
}

// A level outside the range the display reports is moved into it by the library: refused unless
// forced, naming where it would go. A level takes one byte: one above it is refused even forced.
void CheckLevel(const Vorkalctl::Session& session, const DpstOptions& options, const VorkalApi::DpstInfo& read,
                const VorkalApi::SettingValue& expected) {
    // Needs options.level to be set, which holds in the one branch that calls this. Both ends of
    // the range are allowed: with a reported range of 1 to 6, level 6 passes and 7 is refused, or
    // let through with --force.
    const std::uint32_t level = *options.level;
    if (level < read.MinLevel || level > read.MaxLevel) {
        if (options.force) {
            return;
        }
        throw Vorkalctl::UsageError(
            "--level " + std::to_string(level) + " is outside the range " + std::to_string(read.MinLevel) + " to " +
                std::to_string(read.MaxLevel) + " the display reports for " +
                NameCell(kPlans, options.request.PowerPlan).text() + " on " +
                NameCell(kSources, options.request.PowerSource).text() + ", so the library would set " +
                std::to_string(expected.Level) + " (--force sends it anyway)",
            session.subject);
    }
}

int RunDpst(Vorkalctl::Session& session, Vorkalctl::Document& document, DpstOptions options) {
    VorkalApi::DpstSettingRequest& request = options.request;
    session.subject.feature = "DPST";
    // Checked before any library call and without regard to --force. The option is a 32-bit
    // number, so 300 parses; its low 8 bits are 44, a level nobody asked for.
    if (options.level && *options.level > kHighestLevel) {
        throw Vorkalctl::UsageError("--level " + std::to_string(*options.level) + " is above " +
                                        std::to_string(kHighestLevel) +
                                        ": a DPST level is one byte, and the library would send its low 8 bits "
                                        "(--force does not send it)",
                                    session.subject);
    }
    const auto exchange = [&session, &options](VorkalApi::DpstSettingRequest& sent) {
        session.Require(
            "GetSetDpst", [&] { return session.wrapper.GetSetDpst(options.adapterIndex, sent); },
            NoDisplaySupports(session, &VorkalApi::PowerOptimizationSettings::Dpst));
    };
    // A read for the request's source and plan.
    const auto read = [&] {
        // A fresh request, so nothing of the change to be sent gets into a read. Its RequestType
        // is left at the initial value, which this code relies on to mean a read.
        VorkalApi::DpstSettingRequest read;
        read.PowerSource = request.PowerSource;
        read.PowerPlan = request.PowerPlan;
        exchange(read);
        return read;
    };
    // `dpst get` has none of these three options and so ends here.
    if (!options.enable && !options.epsm && !options.level) {
        AddDpstRecord(document, read());
        return Vorkalctl::kExitSuccess;
    }
    Vorkalctl::JudgedSet judged = DpstSet(options);
    // Read ahead of the set for three uses: the state before, the basis of the expected value, and
    // the range CheckLevel tests the level against.
    const VorkalApi::DpstSettingRequest before = read();
    judged.before = DpstValue(judged.key, before);
    judged.expected = VorkalApi::SettingsProfile::Expected(session.wrapper, options.adapterIndex, judged.key,
                                                           judged.before, judged.asked);
    if (options.enable) {
        request.RequestType = VorkalApi::SetDpst;
        request.DpstEnable = *options.enable;
    } else if (options.epsm) {
        request.RequestType = VorkalApi::SetEpsm;
        request.DpstInfo.EpsmEnable = *options.epsm;
    } else {
        // This must come before the exchange, since a refusal has to leave the display unchanged.
        // It cannot come earlier than the first read, which supplies the range and, through
        // `expected`, the level named in the message.
        CheckLevel(session, options, before.DpstInfo, judged.expected);
        request.RequestType = VorkalApi::SetLevel;
        request.DpstInfo.Level = *options.level;
    }
    exchange(request);
    // Shown: the display's state after the change, a level as the display took it.
    const VorkalApi::DpstSettingRequest now = read();
    judged.now = DpstValue(judged.key, now);
    AddDpstRecord(document, now);
    Vorkalctl::TellSets(session, document, {judged});
    return Vorkalctl::kExitSuccess;
}

void RegisterDpst(Vorkalctl::Commands& commands) {
    CLI::App* dpst = commands.AddGroup("dpst", "Display power saving of an adapter's first DPST display");
    Vorkalctl::Commands::InGroup(dpst, Vorkalctl::CommandGroup::Features);
    for (const bool isSet : {false, true}) {
        auto options = std::make_shared<DpstOptions>();
        CLI::App* command = commands.Add(
            isSet ? "set" : "get",
            isSet ? "Switch DPST or EPSM, or set the level, then show the result (GetSetDpst)"
                  : "Show DPST state, level and sub-features (GetSetDpst)",
            [options](Vorkalctl::Session& session, Vorkalctl::Document& document) {
                return RunDpst(session, document, *options);
            },
            dpst);
        Vorkalctl::AddAdapterOption(command, options->adapterIndex);
        AddSourceAndPlan(command, options->request);
        if (isSet) {
            // One change per call: each is a read-modify-write of its own.
            CLI::Option_group* change = command->add_option_group("change", "exactly one of");
            AddSwitch(change, "--enable", options->enable, "Switch DPST: on or off");
            AddSwitch(change, "--epsm", options->epsm, "Switch EPSM: on or off");
            change->add_option("--level", options->level,
                               "Level, within the range the display reports (dpst get: MinLevel to MaxLevel)");
            // Exactly one change is what DpstSet and RunDpst build on: with two, the later ones in
            // their order would be ignored, and with none `dpst set` would merely read.
            change->require_option(1);
            // Added to the command and not to the group, where it would count as the one option
            // allowed and exclude --level.
            command->add_flag("--force", options->force,
                              "Send a level outside the display's range (at most 255): the library moves it into "
                              "the range");
        }
    }
}

// ---- LACE ----

int RunLace(Vorkalctl::Session& session, Vorkalctl::Document& document, std::uint32_t adapterIndex,
            VorkalApi::LaceSettingRequest request) {
    // LACE has neither source nor plan, so the key of its judged set needs only the kind
    // AdapterSet gives it. The request is a copy, for ReadOrSwitch to rewrite.
    session.subject.feature = "LACE";
    return ReadOrSwitch<VorkalApi::LaceSettingRequest>(
        session, document, adapterIndex, request,
        [&](VorkalApi::LaceSettingRequest& sent) {
            session.Require(
                "GetSetLace", [&] { return session.wrapper.GetSetLace(adapterIndex, sent); },
                NoDisplaySupports(session, &VorkalApi::PowerOptimizationSettings::Lace));
        },
        [&](const VorkalApi::LaceSettingRequest& read) {
            Record record;
            record.Add({"Enabled", "Enable"}, Cell::Flag(read.Enable));
            document.Add("Lace", std::move(record));
        },
        AdapterSet(adapterIndex, "LACE", VorkalApi::SettingKind::Lace));
}

void RegisterLace(Vorkalctl::Commands& commands) {
    CLI::App* lace = commands.AddGroup("lace", "Local adaptive contrast of an adapter's first LACE display");
    Vorkalctl::Commands::InGroup(lace, Vorkalctl::CommandGroup::Features);
    for (const bool isSet : {false, true}) {
        // Index and request are two shared objects, both captured by the command's lambda, so they
        // live until the command runs.
        auto adapterIndex = std::make_shared<std::uint32_t>(0);
        auto request = std::make_shared<VorkalApi::LaceSettingRequest>();
        request->IsSet = isSet;
        CLI::App* command = commands.Add(
            isSet ? "set" : "get",
            isSet ? "Switch LACE, keeping the display's trigger and lux map (GetSetLace)"
                  : "Show whether LACE is on (GetSetLace)",
            [adapterIndex, request](Vorkalctl::Session& session, Vorkalctl::Document& document) {
                return RunLace(session, document, *adapterIndex, *request);
            },
            lace);
        Vorkalctl::AddAdapterOption(command, *adapterIndex);
        if (isSet) {
            AddSwitch(command, "--enable", request->Enable, "on or off")->required();
        }
    }
}

void RegisterPowerCommands(Vorkalctl::Commands& commands) {
    RegisterPower(commands);
    RegisterDpst(commands);
    RegisterLace(commands);
}

// Built during static initialization, this object is what hands the three groups to the tool;
// nothing else here calls RegisterPowerCommands.
const Vorkalctl::Registrar registrar{RegisterPowerCommands};

} // namespace
