// vorkalctl scaling caps|get|set, vorkalctl output-format get|set|reset: a display's scaling and
// its output format override. A set sends only a type, depth or encoding the display lists
// (--force sends any); a set or a reset shows the display's values read back after it, and a
// set is judged by them (tools/JudgedSet.h). An encoding set says first which depth comes with
// it.
#include "tools/Commands.h"
#include "tools/JudgedSet.h"
#include "tools/Names.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Vorkalctl::Cell;
using Vorkalctl::Column;
using Vorkalctl::DisplayTarget;
using Vorkalctl::Document;
using Vorkalctl::Record;
using Vorkalctl::Session;

using Vorkalctl::Names::FlagName;
using Vorkalctl::Names::FlagsCell;
using Vorkalctl::Names::FlagsText;
using Vorkalctl::Names::kBpcFlags;
using Vorkalctl::Names::kEncodingFlags;
using Vorkalctl::Names::kScalingTypes;

// The names of a bit set's bits, each with its bit as its number.
template <std::size_t N>
std::vector<Vorkalctl::NamedNumber> NamedBits(const FlagName (&names)[N]) {
    // The array's length N is deduced from the table passed in, so a row added to a table such as
    // kScalingTypes reaches the parser's names and the error texts with no change here.
    std::vector<Vorkalctl::NamedNumber> list;
    for (const FlagName& name : names) {
        list.push_back({name.name, name.bit});
    }
    return list;
}

// Before a set: a number that is none of the option's values, or a value that is not among those
// the display lists, is refused unless forced.
template <std::size_t N>
void RequireListed(const Session& session, const char* what, const char* option, std::uint32_t value,
                   std::uint32_t listed, const FlagName (&names)[N], bool force) {
    // Force skips both checks below, so the number goes out even when it is in neither the name
    // table nor the display's list.
    if (force) {
        return;
    }
    // Membership comes first because the message differs: a number outside the table gets the list
    // of valid names, while a known value the display lacks gets that display's own list further
    // down.
    if (!Vorkalctl::IsMember(NamedBits(names), value)) {
        throw Vorkalctl::UsageError(std::string(option) + " " + std::to_string(value) + " is not one of " +
                                        Vorkalctl::NamesText(NamedBits(names), true) + " (--force sends it anyway)",
                                    session.subject);
    }
    // Masking with the complement of the list leaves the bits of the value that the display lacks.
    // With listed 5 (bits 1 and 4), value 4 gives 4 & ~5 = 0 and is accepted, while value 2 gives
    // 2 and falls through to the error.
    if ((value & ~listed) == 0) {
        return;
    }
    // The fallback of 0 affects this message alone; the check itself does not use the display
    // number.
    throw Vorkalctl::UsageError("display " + std::to_string(session.subject.display.value_or(0)) +
                                    " does not support " + what + " " + FlagsText(value, names) + "; it supports " +
                                    FlagsText(listed, names, ", ") + " (--force sends it anyway)",
                                session.subject);
}

// An option value: one of the names, or a number (decimal or 0x hexadecimal), which a set sends
// as given only with --force when it is none of them.
template <std::size_t N>
CLI::Validator NamesOrNumber(const FlagName (&names)[N]) {
    // Any number passes at parse time because the display's list is known only once a session can
    // read it. RequireListed does the narrowing later, and --force can waive it there, which a
    // parse error would not allow.
    return Vorkalctl::NamedValues(NamedBits(names), Vorkalctl::Numbers::Any);
}

// The library's enums need an explicit cast before they can be compared with the uint32_t bits of
// the name tables; the auto parameter lets one helper serve the scaling, depth and encoding types.
std::uint32_t Bits(auto value) {
    return static_cast<std::uint32_t>(value);
}

// ---- scaling ----

struct ScalingRequest {
    // The parser writes into these fields and RunScalingSet reads them afterwards. The custom
    // values are optional so that an explicit 0 can be told from an option that was not given.
    DisplayTarget target;
    std::uint32_t type = 0;
    std::optional<std::uint32_t> customX;
    std::optional<std::uint32_t> customY;
    bool force = false;
};

// Scaling is taken by value, so whatever the wrapper call does to its argument stays in this copy.
// RunScalingSet relies on that when it sends the same values a second time.
void SetScaling(Session& session, const DisplayTarget& target, VorkalApi::DisplayScalingValues scaling) {
    session.Require("SetCurrentScaling",
                    [&] { return session.wrapper.SetCurrentScaling(target.adapterIndex, target.targetId, scaling); });
}

// A display's setting, read by `operation` (a read of Wrapper) into `member`.
template <class Values>
VorkalApi::SettingValue ReadSetting(Session& session, const DisplayTarget& target, const char* operation,
                                    bool (VorkalApi::Wrapper::*read)(std::uint32_t, std::uint32_t, Values&),
                                    Values VorkalApi::SettingValue::*member) {
    // Only the part chosen by `member` is passed to the read; the other parts of the SettingValue
    // stay as constructed, so a caller should use just the part it asked for. Values is deduced
    // from both the read function and the member pointer, so pairing a scaling read with the
    // output format member does not compile.
    VorkalApi::SettingValue value;
    session.Require(operation,
                    [&] { return (session.wrapper.*read)(target.adapterIndex, target.targetId, value.*member); });
    return value;
}

VorkalApi::SettingValue CurrentScaling(Session& session, const DisplayTarget& target) {
    return ReadSetting(session, target, "GetCurrentScaling", &VorkalApi::Wrapper::GetCurrentScaling,
                       &VorkalApi::SettingValue::Scaling);
}

void AddScaling(Document& document, const VorkalApi::DisplayScalingValues& scaling) {
    document.Add("Scaling", Record{}
                                .Add({"Type", "ScalingType"}, FlagsCell(Bits(scaling.ScalingType), kScalingTypes))
                                .Add({"Enabled", "Enable"}, Cell::Flag(scaling.Enable))
                                .Add({"Custom X", "CustomScalingX"}, Cell::Number(scaling.CustomScalingX))
                                .Add({"Custom Y", "CustomScalingY"}, Cell::Number(scaling.CustomScalingY)));
}

int ShowCurrentScaling(Session& session, const DisplayTarget& target, Document& document) {
    AddScaling(document, CurrentScaling(session, target).Scaling);
    return Vorkalctl::kExitSuccess;
}

// "stretched", "custom 90 x 80", "centered (disabled)".
std::string ScalingText(const VorkalApi::SettingValue& value, const VorkalApi::SettingValue&) {
    // The second SettingValue is unnamed because it is not used; the parameter keeps the signature
    // that JudgedSet takes for its text function.
    const VorkalApi::DisplayScalingValues& scaling = value.Scaling;
    std::string text = FlagsText(Bits(scaling.ScalingType), kScalingTypes);
    // The custom numbers are shown only for the custom type. Type custom with 90 and 80 and Enable
    // false becomes "custom 90 x 80 (disabled)".
    if (scaling.ScalingType == VorkalApi::ScalingRequestType::Custom) {
        text += " " + std::to_string(scaling.CustomScalingX) + " x " + std::to_string(scaling.CustomScalingY);
    }
    return scaling.Enable ? text : text + " (disabled)";
}

// Checks the type against the display's list, then sets it, reads it back and judges it. The
// library answers a switch to custom from another type with 100 x 100 and a hardware mode set,
// so custom values asked for with it take a second set once custom is current.
int RunScalingSet(Session& session, const ScalingRequest& request, Document& document) {
    constexpr auto kCustom = static_cast<std::uint32_t>(VorkalApi::ScalingRequestType::Custom);
    // Tests whether the options were given, not their values, so --x 0 with another type is
    // refused too. It runs before the first wrapper call, so this mistake is reported without
    // touching the display.
    if ((request.customX || request.customY) && request.type != kCustom) {
        throw Vorkalctl::UsageError("--x and --y apply to --type custom only", session.subject);
    }
    const DisplayTarget& target = request.target;
    // In this answer ScalingType is a set of bits, one for each supported type, not a single
    // current type; that is why it can serve as the `listed` mask.
    VorkalApi::DisplayScalingValues supported;
    session.Require("GetSupportedScalingCapability", [&] {
        return session.wrapper.GetSupportedScalingCapability(target.adapterIndex, target.targetId, supported);
    });
    RequireListed(session, "scaling type", "--type", request.type, Bits(supported.ScalingType), kScalingTypes,
                  request.force);
    // The members are initialised by position. The empty braces stand for the key and the four
    // values (before, asked, expected, now) filled in step by step below, so a change to
    // JudgedSet's member order must be followed here.
    Vorkalctl::JudgedSet judged{
        "display " + std::to_string(target.targetId), "scaling", {}, {}, {}, {}, {}, ScalingText};
    judged.key.Kind = VorkalApi::SettingKind::Scaling;
    // Has to be read ahead of the set: Expected works from this state, and after SetScaling it can
    // no longer be read from the display.
    judged.before = CurrentScaling(session, target);
    VorkalApi::SettingValue sent;
    sent.Scaling.ScalingType = static_cast<VorkalApi::ScalingRequestType>(request.type);
    // Custom values that were not given are sent as 0; the fallback for judging them is applied to
    // `asked`, not to what is sent.
    sent.Scaling.CustomScalingX = request.customX.value_or(0);
    sent.Scaling.CustomScalingY = request.customY.value_or(0);
    judged.expected =
        VorkalApi::SettingsProfile::Expected(session.wrapper, target.adapterIndex, judged.key, judged.before, sent);
    // Asked: the type, enabled (a set always enables scaling); custom without values asks for
    // what the set brings.
    VorkalApi::DisplayScalingValues& asked = judged.asked.Scaling;
    // Starts from what is sent, then replaces the parts the user did not specify. For --type
    // custom alone, the zeros sent would be a wrong yardstick, so the custom values come from
    // `expected`; with --x 90 --y 80 they are 90 and 80.
    asked = sent.Scaling;
    asked.Enable = true;
    asked.CustomScalingX = request.customX.value_or(judged.expected.Scaling.CustomScalingX);
    asked.CustomScalingY = request.customY.value_or(judged.expected.Scaling.CustomScalingY);
    SetScaling(session, target, sent.Scaling);
    judged.now = CurrentScaling(session, target);
    // A reference into judged.now, so the second read below changes what it shows. It is used only
    // in the condition, before that happens.
    const VorkalApi::DisplayScalingValues& current = judged.now.Scaling;
    // The second set is sent only if custom is now current and the numbers still differ. Going
    // from stretched to custom 90 x 80, the first read gives 100 x 100, so it is sent; if the read
    // already gives 90 x 80, it is skipped. Testing customX is enough to dereference customY as
    // well, because the two options are registered as needing each other.
    if (request.type == kCustom && request.customX && Bits(current.ScalingType) == kCustom &&
        (current.CustomScalingX != *request.customX || current.CustomScalingY != *request.customY)) {
        // The prediction is redone from judged.now, since the second set starts with custom
        // already current. judged.before is left alone, so the judgement still spans the whole
        // command from the state the user started with.
        judged.expected =
            VorkalApi::SettingsProfile::Expected(session.wrapper, target.adapterIndex, judged.key, judged.now, sent);
        SetScaling(session, target, sent.Scaling);
        judged.now = CurrentScaling(session, target);
    }
    AddScaling(document, judged.now.Scaling);
    Vorkalctl::TellSets(session, document, {judged});
    return Vorkalctl::kExitSuccess;
}

void RegisterScaling(Vorkalctl::Commands& commands) {
    CLI::App* group = commands.AddGroup("scaling", "A display's scaling");
    Vorkalctl::Commands::InGroup(group, Vorkalctl::CommandGroup::Features);

    // The handler runs after this function has returned, and the options added below write into
    // the same object. The copy of the shared_ptr in the lambda keeps it alive until then; a local
    // DisplayTarget would be gone. The other commands here follow the same pattern.
    auto capsTarget = std::make_shared<DisplayTarget>();
    CLI::App* caps = commands.Add(
        "caps", "Show the scaling types a display supports (GetSupportedScalingCapability)",
        [capsTarget](Session& session, Document& document) -> int {
            VorkalApi::DisplayScalingValues scaling;
            session.Require("GetSupportedScalingCapability", [&] {
                return session.wrapper.GetSupportedScalingCapability(capsTarget->adapterIndex, capsTarget->targetId,
                                                                     scaling);
            });
            document.Add("ScalingCaps", Record{}.Add({"Supported", "ScalingType"},
                                                     FlagsCell(Bits(scaling.ScalingType), kScalingTypes)));
            return Vorkalctl::kExitSuccess;
        },
        group);
    Vorkalctl::AddDisplayTargetOptions(caps, *capsTarget);

    auto getTarget = std::make_shared<DisplayTarget>();
    CLI::App* get = commands.Add(
        "get", "Show a display's current scaling (GetCurrentScaling)",
        [getTarget](Session& session, Document& document) -> int {
            return ShowCurrentScaling(session, *getTarget, document);
        },
        group);
    Vorkalctl::AddDisplayTargetOptions(get, *getTarget);

    auto request = std::make_shared<ScalingRequest>();
    CLI::App* set = commands.Add(
        "set", "Set a display's scaling, then show it (SetCurrentScaling)",
        [request](Session& session, Document& document) -> int { return RunScalingSet(session, *request, document); },
        group);
    Vorkalctl::AddDisplayTargetOptions(set, request->target);
    // The transform works on the text before it is converted, so a name is replaced by its bit and
    // request->type can be a plain number.
    set->add_option(
           "--type", request->type,
           "The type: identity, centered, stretched, aspect-ratio-centered-max or custom (a number: the type's "
           "bit, any other with --force)")
        ->required()
        ->transform(NamesOrNumber(kScalingTypes));
    // The two options need each other, so the parser refuses one without the other. The link from
    // --x to --y is made last because needs() looks the name up, and --y must already exist.
    CLI::Option* x = set->add_option("--x", request->customX, "Custom scaling, horizontal (type custom)");
    set->add_option("--y", request->customY, "Custom scaling, vertical (type custom)")->needs(x);
    x->needs("--y");
    set->add_flag("--force", request->force, "Send a type the display does not list");
}

// ---- output-format ----

struct OutputFormatRequest {
    // The option group at registration lets exactly one of bpc and encoding through, so
    // RunOutputFormatSet treats a missing bpc as an encoding request.
    DisplayTarget target;
    std::optional<std::uint32_t> bpc;
    std::optional<std::uint32_t> encoding;
    bool force = false;
};

// One read returns both the current override and the supported depths and encodings, so
// output-format needs no separate capability call as scaling does.
VorkalApi::SettingValue CurrentOutputFormat(Session& session, const DisplayTarget& target) {
    return ReadSetting(session, target, "GetOverrideOutputFormat", &VorkalApi::Wrapper::GetOverrideOutputFormat,
                       &VorkalApi::SettingValue::OutputFormat);
}

void AddOutputFormat(Document& document, const VorkalApi::OverrideOutputFormatValues& format) {
    document.Add("OutputFormat",
                 Record{}
                     .Add({"BPC", "OutputBPC"}, FlagsCell(Bits(format.OutputBPC), kBpcFlags))
                     .Add({"Encoding", "OutputEncoding"}, FlagsCell(Bits(format.OutputEncoding), kEncodingFlags))
                     .Add({"Supported BPC", "SupportedBPC"}, FlagsCell(Bits(format.SupportedBPC), kBpcFlags))
                     .Add({"Supported encodings", "SupportedEncoding"},
                          FlagsCell(Bits(format.SupportedEncoding), kEncodingFlags)));
}

// Shared by get and reset; for reset, the read happens after the reset call, so it shows the
// restored format.
int ShowOutputFormat(Session& session, const DisplayTarget& target, Document& document) {
    AddOutputFormat(document, CurrentOutputFormat(session, target).OutputFormat);
    return Vorkalctl::kExitSuccess;
}

// "color-depth-flag4, color-model0": the depth and the encoding.
std::string OutputFormatText(const VorkalApi::SettingValue& value, const VorkalApi::SettingValue&) {
    return FlagsText(Bits(value.OutputFormat.OutputBPC), kBpcFlags) + ", " +
           FlagsText(Bits(value.OutputFormat.OutputEncoding), kEncodingFlags);
}

// Checks the depth or encoding against the display's list, then sets it, reads it back and
// judges it. An encoding goes with the depth the library picks for it, which a warning names
// before it is sent.
int RunOutputFormatSet(Session& session, const OutputFormatRequest& request, Document& document) {
    const DisplayTarget& target = request.target;
    Vorkalctl::JudgedSet judged{
        "display " + std::to_string(target.targetId), "output format", {}, {}, {}, {}, {}, OutputFormatText};
    judged.key.Kind = VorkalApi::SettingKind::OutputFormat;
    // This read also supplies the supported lists for the check below, so it must come before
    // RequireListed as well as before the set.
    judged.before = CurrentOutputFormat(session, target);
    const VorkalApi::OverrideOutputFormatValues& before = judged.before.OutputFormat;
    if (request.bpc) {
        RequireListed(session, "BPC", "--bpc", *request.bpc, Bits(before.SupportedBPC), kBpcFlags, request.force);
    } else {
        RequireListed(session, "encoding", "--encoding", request.encoding.value_or(0), Bits(before.SupportedEncoding),
                      kEncodingFlags, request.force);
    }
    VorkalApi::SettingValue sent;
    // The one of the pair that was not given goes out as 0. A depth request therefore sends
    // encoding 0, although the encoding is expected to stay as it is; `asked` is corrected for
    // that below.
    sent.OutputFormat.OutputBPC = static_cast<VorkalApi::OverrideOutputBPCValues>(request.bpc.value_or(0));
    sent.OutputFormat.OutputEncoding =
        static_cast<VorkalApi::OverrideOutputEncodingValues>(request.encoding.value_or(0));
    judged.asked = sent;
    if (request.bpc) {
        judged.asked.OutputFormat.OutputEncoding = before.OutputEncoding; // a depth set keeps the encoding
    } else {
        // Asked before the set because the answer depends on the encoding that is current now.
        // When no depth is returned, there is no warning and asked keeps the depth 0 that is sent.
        const std::optional<VorkalApi::OverrideOutputBPCValues> depth =
            VorkalApi::Diagnostics::EncodingSetDepth(session.wrapper, target.adapterIndex, target.targetId);
        if (depth) {
            judged.asked.OutputFormat.OutputBPC = *depth;
            Vorkalctl::Warn("display " + std::to_string(target.targetId) + ": the depth becomes " +
                            FlagsText(Bits(*depth), kBpcFlags) + ", the default depth of its current encoding " +
                            FlagsText(Bits(before.OutputEncoding), kEncodingFlags) +
                            " (a set of --bpc after it changes the depth alone)");
        }
    }
    judged.expected =
        VorkalApi::SettingsProfile::Expected(session.wrapper, target.adapterIndex, judged.key, judged.before, sent);
    session.Require("SetOverrideOutputFormat", [&] {
        // The call gets its own copy, so anything it writes into the argument does not reach
        // `sent`.
        VorkalApi::OverrideOutputFormatValues format = sent.OutputFormat;
        return session.wrapper.SetOverrideOutputFormat(target.adapterIndex, target.targetId, format);
    });
    judged.now = CurrentOutputFormat(session, target);
    AddOutputFormat(document, judged.now.OutputFormat);
    Vorkalctl::TellSets(session, document, {judged});
    return Vorkalctl::kExitSuccess;
}

void RegisterOutputFormat(Vorkalctl::Commands& commands) {
    CLI::App* group = commands.AddGroup("output-format", "A display's output format override");
    Vorkalctl::Commands::InGroup(group, Vorkalctl::CommandGroup::Features);

    auto getTarget = std::make_shared<DisplayTarget>();
    CLI::App* get = commands.Add(
        "get", "Show a display's output format and the supported ones (GetOverrideOutputFormat)",
        [getTarget](Session& session, Document& document) -> int {
            return ShowOutputFormat(session, *getTarget, document);
        },
        group);
    Vorkalctl::AddDisplayTargetOptions(get, *getTarget);

    auto request = std::make_shared<OutputFormatRequest>();
    CLI::App* set = commands.Add(
        "set", "Override the colour depth, or else the encoding, then show the format (SetOverrideOutputFormat)",
        [request](Session& session, Document& document) -> int {
            return RunOutputFormatSet(session, *request, document);
        },
        group);
    Vorkalctl::AddDisplayTargetOptions(set, request->target);
    // Exactly one of the two: the operation applies the encoding only when the depth is None.
    CLI::Option_group* change = set->add_option_group("change", "What to override (one of)");
    change
        ->add_option("--bpc", request->bpc,
                     "The depth, changed alone: color-depth-flag1 to color-depth-flag8 (a number: the depth's bit, any "
                     "other with --force)")
        ->transform(NamesOrNumber(kBpcFlags));
    change
        ->add_option("--encoding", request->encoding,
                     "The encoding, with the display's default depth: color-model0 to color-model3 (a number: the "
                     "encoding's bit, any other with --force)")
        ->transform(NamesOrNumber(kEncodingFlags));
    // Neither or both of --bpc and --encoding is a parse error. --force is added to the command
    // itself rather than to this group, so it does not count towards the one.
    change->require_option(1);
    set->add_flag("--force", request->force, "Send a depth or encoding the display does not list");

    auto resetTarget = std::make_shared<DisplayTarget>();
    CLI::App* reset = commands.Add(
        "reset", "Restore a display's default output format, then show it (ResetOverrideOutputFormat)",
        [resetTarget](Session& session, Document& document) -> int {
            // No JudgedSet is built here, since a reset names no value to compare the result with;
            // the format read back is simply shown.
            session.Require("ResetOverrideOutputFormat", [&] {
                return session.wrapper.ResetOverrideOutputFormat(resetTarget->adapterIndex, resetTarget->targetId);
            });
            return ShowOutputFormat(session, *resetTarget, document);
        },
        group);
    Vorkalctl::AddDisplayTargetOptions(reset, *resetTarget);
}

void RegisterDisplayCommands(Vorkalctl::Commands& commands) {
    RegisterScaling(commands);
    RegisterOutputFormat(commands);
}

// Constructing this object during static initialisation hands over the function.
// RegisterDisplayCommands has internal linkage, so other source files cannot call it by name and
// its commands are reached through this registrar.
const Vorkalctl::Registrar registrar{RegisterDisplayCommands};

} // namespace
