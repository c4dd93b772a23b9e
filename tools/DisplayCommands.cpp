// vorkalctl scaling caps|get|set, vorkalctl output-format get|set|reset: a display's scaling and
// its output format override. A set or a reset shows the display's values read back after it.
#include "tools/Commands.h"
#include "tools/Names.h"

#include <cstdio>
#include <map>
#include <memory>

namespace {

using Vorkalctl::Cell;
using Vorkalctl::Column;
using Vorkalctl::DisplayTarget;
using Vorkalctl::Document;
using Vorkalctl::Record;
using Vorkalctl::Session;

using Vorkalctl::Names::FlagName;
using Vorkalctl::Names::kBpcFlags;
using Vorkalctl::Names::kEncodingFlags;
using Vorkalctl::Names::kScalingTypes;

// The set bits by name ("identity,centered"), bits without a name in hexadecimal, "-" for none;
// JSON the number.
template <std::size_t N>
Cell FlagsCell(std::uint32_t flags, const FlagName (&names)[N]) {
    std::string text;
    std::uint32_t unnamed = flags;
    for (const FlagName& name : names) {
        if ((flags & name.bit) != 0) {
            text += (text.empty() ? "" : ",") + std::string(name.name);
            unnamed &= ~name.bit;
        }
    }
    if (unnamed != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(unnamed));
        text += (text.empty() ? "" : ",") + std::string(hex);
    }
    return Cell::Json(flags, text.empty() ? "-" : text);
}

// An option value: one of the names, or a number (decimal or 0x hexadecimal) sent as given.
template <std::size_t N>
CLI::Transformer NamesOrNumber(const FlagName (&names)[N], bool withNone) {
    std::map<std::string, std::uint32_t> map;
    for (const FlagName& name : names) {
        map[name.name] = name.bit;
    }
    if (withNone) {
        map["none"] = 0;
    }
    return CLI::Transformer(map, CLI::ignore_case);
}

std::uint32_t Bits(auto value) {
    return static_cast<std::uint32_t>(value);
}

// ---- scaling ----

struct ScalingRequest {
    DisplayTarget target;
    std::uint32_t type = 0;
    std::uint32_t customX = 0;
    std::uint32_t customY = 0;
};

int ShowCurrentScaling(Session& session, const DisplayTarget& target, Document& document) {
    VorkalApi::DisplayScalingValues scaling;
    session.Require("GetCurrentScaling",
                    [&] { return session.wrapper.GetCurrentScaling(target.adapterIndex, target.targetId, scaling); });
    document.Add("scaling", Record{}
                                .Add({"Type", "ScalingType"}, FlagsCell(Bits(scaling.ScalingType), kScalingTypes))
                                .Add({"Enabled", "Enable"}, Cell::Flag(scaling.Enable))
                                .Add({"Custom X", "CustomScalingX"}, Cell::Number(scaling.CustomScalingX))
                                .Add({"Custom Y", "CustomScalingY"}, Cell::Number(scaling.CustomScalingY)));
    return Vorkalctl::kExitSuccess;
}

void RegisterScaling(Vorkalctl::Commands& commands) {
    CLI::App* group = commands.AddGroup("scaling", "A display's scaling");

    auto capsTarget = std::make_shared<DisplayTarget>();
    CLI::App* caps = commands.Add(
        "caps", "Show the scaling types a display supports (GetSupportedScalingCapability)",
        [capsTarget](Session& session, Document& document) -> int {
            VorkalApi::DisplayScalingValues scaling;
            session.Require("GetSupportedScalingCapability", [&] {
                return session.wrapper.GetSupportedScalingCapability(capsTarget->adapterIndex, capsTarget->targetId,
                                                                     scaling);
            });
            document.Add("scaling_caps", Record{}.Add({"Supported", "ScalingType"},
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
        [request](Session& session, Document& document) -> int {
            VorkalApi::DisplayScalingValues scaling;
            scaling.ScalingType = static_cast<VorkalApi::ScalingRequestType>(request->type);
            scaling.CustomScalingX = request->customX;
            scaling.CustomScalingY = request->customY;
            session.Require("SetCurrentScaling", [&] {
                return session.wrapper.SetCurrentScaling(request->target.adapterIndex, request->target.targetId,
                                                         scaling);
            });
            return ShowCurrentScaling(session, request->target, document);
        },
        group);
    Vorkalctl::AddDisplayTargetOptions(set, request->target);
    set->add_option("--type", request->type,
                    "identity, centered, stretched, aspect-ratio-centered-max, custom, or a number")
        ->required()
        ->transform(NamesOrNumber(kScalingTypes, false));
    set->add_option("--x", request->customX, "Custom scaling, horizontal (type custom)");
    set->add_option("--y", request->customY, "Custom scaling, vertical (type custom)");
}

// ---- output-format ----

struct OutputFormatRequest {
    DisplayTarget target;
    std::uint32_t bpc = 0;
    std::uint32_t encoding = 0;
};

int ShowOutputFormat(Session& session, const DisplayTarget& target, Document& document) {
    VorkalApi::OverrideOutputFormatValues format;
    session.Require("GetOverrideOutputFormat", [&] {
        return session.wrapper.GetOverrideOutputFormat(target.adapterIndex, target.targetId, format);
    });
    document.Add("output_format",
                 Record{}
                     .Add({"BPC", "OutputBPC"}, FlagsCell(Bits(format.OutputBPC), kBpcFlags))
                     .Add({"Encoding", "OutputEncoding"}, FlagsCell(Bits(format.OutputEncoding), kEncodingFlags))
                     .Add({"Supported BPC", "SupportedBPC"}, FlagsCell(Bits(format.SupportedBPC), kBpcFlags))
                     .Add({"Supported encodings", "SupportedEncoding"},
                          FlagsCell(Bits(format.SupportedEncoding), kEncodingFlags)));
    return Vorkalctl::kExitSuccess;
}

void RegisterOutputFormat(Vorkalctl::Commands& commands) {
    CLI::App* group = commands.AddGroup("output-format", "A display's output format override");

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
            VorkalApi::OverrideOutputFormatValues format;
            format.OutputBPC = static_cast<VorkalApi::OverrideOutputBPCValues>(request->bpc);
            format.OutputEncoding = static_cast<VorkalApi::OverrideOutputEncodingValues>(request->encoding);
            session.Require("SetOverrideOutputFormat", [&] {
                return session.wrapper.SetOverrideOutputFormat(request->target.adapterIndex, request->target.targetId,
                                                               format);
            });
            return ShowOutputFormat(session, request->target, document);
        },
        group);
    Vorkalctl::AddDisplayTargetOptions(set, request->target);
    // Exactly one of the two: the operation applies the encoding only when the depth is None.
    CLI::Option_group* change = set->add_option_group("change", "What to override (one of)");
    change
        ->add_option("--bpc", request->bpc,
                     "color-depth-flag1, -flag2, -flag4, -flag8, or a number: changes the depth alone")
        ->transform(NamesOrNumber(kBpcFlags, true));
    change
        ->add_option(
            "--encoding", request->encoding,
            "color-model0 to color-model3, or a number: changes the encoding, with the display's default depth")
        ->transform(NamesOrNumber(kEncodingFlags, true));
    change->require_option(1);

    auto resetTarget = std::make_shared<DisplayTarget>();
    CLI::App* reset = commands.Add(
        "reset", "Restore a display's default output format, then show it (ResetOverrideOutputFormat)",
        [resetTarget](Session& session, Document& document) -> int {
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

const Vorkalctl::Registrar registrar{RegisterDisplayCommands};

} // namespace
