// Every command of vorkalctl with arguments that succeed on every-feature.json, for the suites
// that run each one the same way (the exit-status table, hostile inputs).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace ToolsTests {

struct Command {
    const char* name;
    const char* schema; // docs/<schema>.schema.json: the document's; a failure's is error.schema.json
    // Succeeds on every-feature.json; "OUT" stands for a file of the run's folder, "PROFILE" for
    // a profile saved from that machine.
    std::vector<std::string> arguments;
    const char* failingFunction; // the vendor function whose failure fails the command; null: none does
    bool streams = false;        // prints JSON Lines as it goes rather than one document
};

inline const std::vector<Command> kCommands = {
    {"adapters", "adapters", {"adapters"}, "vklGetDeviceProperties"},
    {"displays", "displays", {"displays"}, "vklEnumerateDisplayOutputs"},
    {"power caps", "power-caps", {"power", "caps", "--adapter", "0"}, "vklGetPowerOptimizationCaps"},
    {"power get",
     "power-setting",
     {"power", "get", "--adapter", "0", "--feature", "fbc"},
     "vklGetPowerOptimizationSetting"},
    {"power set",
     "power-setting",
     {"power", "set", "--adapter", "0", "--feature", "fbc", "--enable", "on"},
     "vklSetPowerOptimizationSetting"},
    {"dpst get", "dpst", {"dpst", "get", "--adapter", "0"}, "vklGetPowerOptimizationSetting"},
    {"dpst set", "dpst", {"dpst", "set", "--adapter", "0", "--level", "2"}, "vklSetPowerOptimizationSetting"},
    {"lace get", "lace", {"lace", "get", "--adapter", "0"}, "vklGetLACEConfig"},
    {"lace set", "lace", {"lace", "set", "--adapter", "0", "--enable", "off"}, "vklSetLACEConfig"},
    {"scaling caps",
     "scaling-caps",
     {"scaling", "caps", "--adapter", "0", "--display", "4352"},
     "vklGetSupportedScalingCapability"},
    {"scaling get", "scaling", {"scaling", "get", "--adapter", "0", "--display", "4352"}, "vklGetCurrentScaling"},
    {"scaling set",
     "scaling",
     {"scaling", "set", "--adapter", "0", "--display", "4352", "--type", "centered"},
     "vklSetCurrentScaling"},
    {"output-format get",
     "output-format",
     {"output-format", "get", "--adapter", "0", "--display", "4352"},
     "vklGetSetWireFormat"},
    {"output-format set",
     "output-format",
     {"output-format", "set", "--adapter", "0", "--display", "4352", "--bpc", "color-depth-flag2"},
     "vklGetSetWireFormat"},
    {"output-format reset",
     "output-format",
     {"output-format", "reset", "--adapter", "0", "--display", "4352"},
     "vklGetSetWireFormat"},
    {"video get", "video", {"video", "get", "--adapter", "0"}, "vklGetSupportedVideoProcessingCapabilities"},
    {"video set",
     "video",
     {"video", "set", "--adapter", "0", "--feature", "sharpness", "Value=3"},
     "vklGetSetVideoProcessingFeature"},
    // The report tells failed reads in its document; only a vendor library that cannot be
    // loaded fails it.
    {"report", "report", {"report"}, nullptr},
    {"record", "record", {"record", "-o", "OUT"}, nullptr},
    {"support", "support-written", {"support", "-o", "OUT"}, nullptr},
    {"save", "save", {"save", "-o", "OUT"}, nullptr},
    {"diff", "diff", {"diff", "PROFILE"}, nullptr},
    {"apply", "apply", {"apply", "--dry-run", "PROFILE"}, nullptr},
    {"video fields", "video-fields", {"video", "fields"}, nullptr},
    {"watch", "watch", {"watch", "--count", "1", "--interval", "1"}, nullptr, true},
};

inline void PrintTo(const Command& command, std::ostream* out) {
    *out << command.name;
}

// The name of a parameterised test of one command: "power get" gives power_get.
inline std::string CommandTestName(const testing::TestParamInfo<Command>& info) {
    std::string name;
    for (const char c : std::string(info.param.name)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

} // namespace ToolsTests
