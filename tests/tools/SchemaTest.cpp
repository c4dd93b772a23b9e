// The documents of vorkalctl --json against their schemas in docs/, on machines where their
// shape differs from the every-feature machine's (which ExitStatusTest checks for every command
// and every failure): absent names, a listing that fails part-way, floats JSON cannot hold, a
// profile applied with results, watch's lines of settings applied. And each schema refuses the
// document of another command, so that none of them lets anything through.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DocsSchema.h"
#include "RunVorkalctl.h"
#include "report/SchemaCheck.h"
#include "support/LogCapture.h"
#include "video/Features.h"

namespace {

using SupportTests::TempFolder;
using ToolsTests::DocsSchema;
using ToolsTests::RunVorkalctl;
using ToolsTests::ToolRun;

// VORKAL_EXAMPLE_SCENARIOS has to be a string literal: the compiler joins it to the slash before
// name is appended, so Example("every-feature.json") is the folder, a slash and the file's name.
std::string Example(const std::string& name) {
    return VORKAL_EXAMPLE_SCENARIOS "/" + name;
}

// An adapter of another vendor without name or driver version, whose first display cannot be
// read, and video fields holding NaN and an infinity.
SupportTests::Scenario OddMachine() {
    // JSON has no number for NaN or infinity. The video document is expected to carry null in
    // their place, which DocumentsOfOtherMachinesValidate checks for Brightness and Contrast.
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Display 7 answers its properties query with an error and display 8 does not, so a listing of
    // this machine has both a row and a failure to show. No name is set on the adapter, which is
    // what makes its Name null.
    return SupportTests::Scenario{}.add_adapter(
        SupportTests::Adapter{}
            .set_pci_vendor_id(0x1234)
            .add_display(SupportTests::Display{}.set_target_id(7).set_properties_result(0x40000001))
            .add_display(SupportTests::Display{}.set_target_id(8))
            .add_video_feature(SupportTests::VideoFeature{}
                                   .set_key("standard_color_correction")
                                   .set_float_range("HueRange", -180.0f, 180.0f, kNaN)
                                   .set_float_value("BrightnessValue", kNaN)
                                   .set_float_value("ContrastValue", std::numeric_limits<float>::infinity())));
}

// One run of the tool: machine is the scenario file passed to --sim, arguments the command and its
// options, status the exit status expected. schema picks the schema file and the key in seen, and
// the value "watch" also selects parsing line by line.
struct Case {
    const char* schema;
    std::string machine;
    std::vector<std::string> arguments;
    int status;
};

// Runs each case, holds every document it prints against that command's schema, and keeps one
// document per schema. The kept documents are then checked for the shapes the machines were chosen
// to cause, and tried against each other's schemas.
TEST(SchemaTest, DocumentsOfOtherMachinesValidate) {
    TempFolder folder;
    const std::string odd = ToolsTests::WriteScenario(folder, OddMachine(), "odd.json");
    const std::string everyFeature = Example("every-feature.json");
    const std::string laptop = ToolsTests::ExampleScenario();
    const std::string profile = (folder / "profile.json").string();
    // The profile comes from the every-feature machine but is used on the laptop by diff, apply
    // and watch. Their rows depend on this file, so a failed save ends the test here.
    ASSERT_EQ(RunVorkalctl(folder, {"--sim", everyFeature, "save", "-o", profile}).status, 0);

    // The order of rows counts, because seen keeps the last document of a schema. For adapters and
    // displays the odd machine comes after the laptop, so that the checks for a null Name and for
    // Error below look at the odd machine's documents. Moving a laptop row behind them would make
    // those checks fail.
    const Case runs[] = {
        {"adapters", laptop, {"adapters"}, 0},
        {"adapters", odd, {"adapters"}, 0},
        {"displays", laptop, {"displays"}, 0},
        {"displays", odd, {"displays"}, 1}, // the second display, and the failure
        {"video", odd, {"video", "get", "--adapter", "0"}, 0},
        {"video", odd, {"video", "get", "--adapter", "0", "--feature", "standard-color-correction"}, 0},
        {"video-fields", odd, {"video", "fields"}, 0},
        {"video-fields", laptop, {"video", "fields"}, 0},
        {"scaling", laptop, {"scaling", "get", "--adapter", "0", "--display", "4353"}, 0},
        {"output-format", laptop, {"output-format", "get", "--adapter", "0", "--display", "4353"}, 0},
        {"diff", laptop, {"diff", profile}, 0},
        {"apply", laptop, {"apply", profile}, 0},
        {"report", odd, {"report"}, 1}, // the display listing's failure, as displays
        {"record", odd, {"record", "-o", (folder / "recorded.json").string()}, 1}, // as report, once written
        {"watch", laptop, {"watch", "--count", "1", "--interval", "1", "--apply", profile}, 0},
    };
    std::map<std::string, nlohmann::json> seen; // the last document of each schema, for the checks below
    for (const Case& run : runs) {
        // The options common to all runs stand before the command, whose own options follow it, as
        // in --json --sim laptop.json displays.
        std::vector<std::string> arguments = {"--json", "--sim", run.machine};
        arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
        SCOPED_TRACE(run.arguments[0] + " on " + run.machine);
        const ToolRun result = RunVorkalctl(folder, arguments);
        // A status of 1 does not excuse a run from printing its document: the parse below throws
        // on empty or broken output, which fails the test. The tool's error text is added to the
        // message to show why the status differs.
        EXPECT_EQ(result.status, run.status) << result.err;
        std::vector<nlohmann::json> documents;
        // A watch run prints one JSON document per line, so parsing its whole output at once would
        // fail at the second line. The other commands print a single document, which may span
        // several lines.
        if (std::string(run.schema) == "watch") {
            std::istringstream lines(result.out);
            for (std::string line; std::getline(lines, line);) {
                documents.push_back(nlohmann::json::parse(line));
            }
        } else {
            documents.push_back(nlohmann::json::parse(result.out));
        }
        for (const nlohmann::json& document : documents) {
            // CheckSchemaFile returns an empty string for a document that validates, and otherwise
            // a text giving the place and the broken rule. Comparing with "" thus prints the
            // reason when the test fails.
            EXPECT_EQ(ReportTests::CheckSchemaFile(document, DocsSchema(run.schema)), "") << document.dump();
            seen[run.schema] = document;
        }
    }
    // The cases that shape these documents did occur.
    EXPECT_EQ(seen["adapters"].at("Adapters").at(0).at("Name"), nullptr);
    // The exit status alone would not show that the failure of display 7 reached the document,
    // where a reader of the JSON looks for it.
    EXPECT_TRUE(seen["displays"].contains("Error"));
    // Brightness was NaN and Contrast infinite in OddMachine. Both members must be there and be
    // null; at() would throw on one that was dropped.
    EXPECT_EQ(seen["video"].at("StandardColorCorrection").at("Brightness"), nullptr);
    EXPECT_EQ(seen["video"].at("StandardColorCorrection").at("Contrast"), nullptr);
    // With an empty list the apply schema would have had no result row to check, and the run would
    // say nothing about the shape of one.
    EXPECT_FALSE(seen["apply"].at("Results").empty());

    // Every schema refuses the documents of the others; but a dry run of apply shows what diff
    // does, and a record that could record nothing what report does.
    const std::set<std::pair<std::string, std::string>> alike = {{"apply", "diff"}, {"record", "report"}};
    for (const auto& [schema, ignored] : seen) {
        for (const auto& [other, document] : seen) {
            // A pair is the schema first, then the document. So apply's schema may accept a diff
            // document, while diff's schema must still refuse the apply document, which has
            // Results. The eleven schemas of the runs give 11 x 10 = 110 pairs, less the two
            // alike: 108 refusals.
            if (other != schema && !alike.contains({schema, other})) {
                EXPECT_NE(ReportTests::CheckSchemaFile(document, DocsSchema(schema)), "") << other << " as " << schema;
            }
        }
    }
}

// The check follows a $ref into common.schema.json: a bit set without its names is refused there.
TEST(SchemaTest, ABitSetIsItsNumberBesideItsNames) {
    // The value 3 is made of the bits 1 and 2, hence the two names beside it.
    nlohmann::json document = nlohmann::json::parse(R"({"ScalingCaps": {"ScalingType": {"Value": 3,
                                                        "Names": ["identity", "centered"]}}})");
    EXPECT_EQ(ReportTests::CheckSchemaFile(document, DocsSchema("scaling-caps")), "");
    // Only the form changes, from the object with Value and Names to the bare number 3. The place
    // in the error is counted from the document's root, even though the rule stands in another
    // schema file.
    document["ScalingCaps"]["ScalingType"] = 3;
    EXPECT_EQ(ReportTests::CheckSchemaFile(document, DocsSchema("scaling-caps")),
              "/ScalingCaps/ScalingType: expected type \"object\", got 3");
}

// A profile of one adapter and one display holding `adapterSettings` and `displaySettings`.
nlohmann::json ProfileOf(nlohmann::json adapterSettings, nlohmann::json displaySettings) {
    // The number of braces decides what each level becomes: a list of pairs that start with a
    // string is an object, and one more pair of braces round it makes an array of that one object.
    // Dropping a pair would turn Adapters or Displays into a plain object. VendorId 32343 and
    // DeviceId 18086 are 0x7E57 and 0x46A6, the numbers that adapter texts in the tests below show
    // in hexadecimal.
    return {{"Version", 2},
            {"Machine",
             {{"Adapters",
               {{{"VendorId", 32343},
                 {"DeviceId", 18086},
                 {"RevisionId", 12},
                 {"Name", "Simulated Integrated Graphics"},
                 {"Ordinal", 0}}}}}},
            {"Adapters",
             {{{"Adapter", 0},
               {"Settings", std::move(adapterSettings)},
               {"Displays", {{{"TargetId", 4352}, {"Settings", std::move(displaySettings)}}}}}}}};
}

// The schema's names of settings are the library's: a profile holding every one of them, each
// with a value of its kind, validates and is read by diff.
TEST(SchemaTest, EverySettingTheProfileSchemaNamesIsOneTheLibraryReads) {
    // The names are taken from the schema file itself, not from a list in the test, so a name
    // added to its enum is tried here without a change to the loop, provided one of the branches
    // gives it a value of the right kind.
    std::ifstream file(DocsSchema("profile"), std::ios::binary);
    const nlohmann::json schema = nlohmann::json::parse(file);
    // Both are objects keyed by name, so a name listed twice would count once and the total below
    // would fall short. In that total each 18 is three names for six pairs of plan and source.
    nlohmann::json adapter = nlohmann::json::object();
    nlohmann::json display = nlohmann::json::object();
    // Sorts each name to the side of the profile it belongs to: scaling and output-format are
    // settings of a display, the others of the adapter. The form of the name decides the kind of
    // value.
    for (const nlohmann::json& entry : schema.at("$defs").at("SettingName").at("enum")) {
        const std::string name = entry.get<std::string>();
        if (name == "scaling") {
            // A scaling is an object whose type may be given by name. Enable has to be true here,
            // as the schema refuses a scaling that is turned off.
            display[name] = {{"ScalingType", "identity"}, {"Enable", true}};
        } else if (name == "output-format") {
            display[name] = {{"OutputBPC", "color-depth-flag1"}, {"OutputEncoding", "color-model0"}};
        } else if (name.rfind("video/", 0) == 0) {
            // One field is enough: the schema wants at least one member in a video setting and
            // refuses those the feature does not have. Enable is the one field this test expects
            // every video feature to take.
            adapter[name] = {{"Enable", true}};
        } else if (name.size() > 6 && name.substr(name.size() - 6) == "/level") {
            // The length is compared before the ending is cut off, because size() is unsigned: for
            // "lace", 4 - 6 would wrap round to a huge position and substr would throw.
            adapter[name] = 3;
        } else {
            // What is left are plain switches such as lace. They must be JSON booleans, as the
            // schema refuses a 1 in place of true.
            adapter[name] = true;
        }
    }
    // FBC, PSR and LRR and DPST's three for each plan and source, LACE, each video feature, a
    // display's scaling and output format.
    EXPECT_EQ(adapter.size() + display.size(), 18U + 18U + 1U + VorkalApi::VideoFeatures::kFeatureCount + 2U);
    // ProfileOf takes its arguments by value, so adapter and display are copied and stay as they
    // were counted.
    const nlohmann::json profile = ProfileOf(adapter, display);
    EXPECT_EQ(ReportTests::CheckSchemaFile(profile, DocsSchema("profile")), "");
    TempFolder folder;
    const std::string path = ToolsTests::WriteFile(folder, "every-setting.json", profile.dump());
    // The schema accepting the names is only half of the check. This run has the tool itself read
    // the same file, and the exit status 0 expected below says that no setting in it was turned
    // down.
    const ToolRun run = RunVorkalctl(folder, {"--json", "--sim", Example("every-feature.json"), "diff", path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReportTests::CheckSchemaFile(nlohmann::json::parse(run.out), DocsSchema("diff")), "");
}

// What the profile schema refuses, each with the place and the rule it breaks.
TEST(SchemaTest, TheProfileSchemaRefusesWhatIsNoProfile) {
    // Holds one setting of each kind that the cases edit: a switch, a video setting and a scaling.
    // A case that needs something else, such as the output format, adds it itself.
    const nlohmann::json valid = ProfileOf({{"lace", true}, {"video/sharpness", {{"Enable", true}, {"Value", 4}}}},
                                           {{"scaling", {{"ScalingType", "stretched"}, {"Enable", true}}}});
    // Each case is this profile with one thing wrong. If the profile itself were refused, the
    // refusals below would prove nothing, so the test stops here in that case.
    ASSERT_EQ(ReportTests::CheckSchemaFile(valid, DocsSchema("profile")), "");
    // what labels the case in a failure message, change edits a copy of the valid profile, and
    // error is a part of the verdict expected for it, starting with the place of the fault.
    const struct {
        const char* what;
        std::function<void(nlohmann::json&)> change;
        const char* error;
    } cases[] = {
        {"a version of its own", [](nlohmann::json& p) { p["Version"] = 3; }, "/Version: expected one of [2]"},
        {"a setting of no name", [](nlohmann::json& p) { p["Adapters"][0]["Settings"]["power/fbc/eco/ac"] = true; },
         "/Adapters/0/Settings/power/fbc/eco/ac: expected one of"},
        {"a video setting of no field",
         [](nlohmann::json& p) { p["Adapters"][0]["Settings"]["video/sharpness"] = nlohmann::json::object(); },
         "/Adapters/0/Settings/video/sharpness: expected at least 1 members"},
        {"a field the setting has not",
         [](nlohmann::json& p) { p["Adapters"][0]["Settings"]["video/sharpness"]["Brightness"] = 1.0; },
         "/Adapters/0/Settings/video/sharpness: no member Brightness allowed"},
        {"a switch that is a number", [](nlohmann::json& p) { p["Adapters"][0]["Settings"]["lace"] = 1; },
         "/Adapters/0/Settings/lace: expected type \"boolean\", got 1"},
        {"a scaling type of no name",
         [](nlohmann::json& p) { p["Adapters"][0]["Displays"][0]["Settings"]["scaling"]["ScalingType"] = "sideways"; },
         "/Adapters/0/Displays/0/Settings/scaling/ScalingType: matches none of anyOf"},
        {"a scaling of no field",
         [](nlohmann::json& p) { p["Adapters"][0]["Displays"][0]["Settings"]["scaling"] = nlohmann::json::object(); },
         "/Adapters/0/Displays/0/Settings/scaling: expected at least 1 members"},
        {"a scaling turned off",
         [](nlohmann::json& p) { p["Adapters"][0]["Displays"][0]["Settings"]["scaling"]["Enable"] = false; },
         "/Adapters/0/Displays/0/Settings/scaling/Enable: expected true, got false"},
        {"custom values of another type",
         [](nlohmann::json& p) { p["Adapters"][0]["Displays"][0]["Settings"]["scaling"]["CustomScalingX"] = 80; },
         "/Adapters/0/Displays/0/Settings/scaling/ScalingType: expected one of [\"custom\",16]"},
        {"custom values without a type",
         [](nlohmann::json& p) {
             // Replaces the whole scaling, so that no ScalingType is left. The case before keeps
             // the type "stretched" and adds CustomScalingX. Together they show that a custom
             // value needs a type, and that it must be "custom" or 16.
             p["Adapters"][0]["Displays"][0]["Settings"]["scaling"] = {{"CustomScalingX", 80}};
         },
         "/Adapters/0/Displays/0/Settings/scaling: missing \"ScalingType\""},
        {"an output format of no field",
         [](nlohmann::json& p) {
             // The valid profile has no output format: operator[] adds the member here, and the
             // empty object is what breaks the rule.
             p["Adapters"][0]["Displays"][0]["Settings"]["output-format"] = nlohmann::json::object();
         },
         "/Adapters/0/Displays/0/Settings/output-format: expected at least 1 members"},
        {"the same display twice",
         [](nlohmann::json& p) { p["Adapters"][0]["Displays"].push_back(p["Adapters"][0]["Displays"][0]); },
         "/Adapters/0/Displays: items 0 and 1 are the same"},
        {"the same adapter twice",
         [](nlohmann::json& p) { p["Machine"]["Adapters"].push_back(p["Machine"]["Adapters"][0]); },
         "/Machine/Adapters: items 0 and 1 are the same"},
        {"the same adapter profile twice", [](nlohmann::json& p) { p["Adapters"].push_back(p["Adapters"][0]); },
         "/Adapters: items 0 and 1 are the same"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // A fresh copy for each case, so that one case's edit does not reach the next and every
        // verdict comes from a single change.
        nlohmann::json wrong = valid;
        test.change(wrong);
        const std::string error = ReportTests::CheckSchemaFile(wrong, DocsSchema("profile"));
        // Only a part of the verdict is looked for, because it can go on, for example with the
        // allowed names after "expected one of". An accepted document gives an empty verdict, in
        // which nothing is found, so that fails as well.
        EXPECT_NE(error.find(test.error), std::string::npos) << error;
    }
}

// A watch line carries what its change is about; without it, or with another result, it is
// refused.
TEST(SchemaTest, TheWatchSchemaRefusesALineWithoutWhatItsChangeCarries) {
    // Serves both as the Display of a line and as the Previous one of a changed display.
    const nlohmann::json display = {{"AdapterIndex", 0},
                                    {"TargetId", 4352},
                                    {"DisplayOutputType", 2},
                                    {"IsDisplayActive", true},
                                    {"IsDisplayAttached", true}};
    // The valid line for changes of a display. It identifies the adapter by index as well as by
    // name, and the case of an added adapter is made from it by taking the index away.
    const nlohmann::json attached = {{"Time", "2027-01-05T02:11:51.123Z"},
                                     {"Change", "display attached"},
                                     {"AdapterIndex", 0},
                                     {"Adapter", "Simulated Integrated Graphics"},
                                     {"Display", display}};
    // The valid line for changes of a setting. Change, Result and Failure belong together: the
    // cases below alter one of the three and leave the others, which the schema has to notice.
    const nlohmann::json failed = {
        {"Time", "2027-01-05T02:11:51.123Z"},
        {"Change", "setting failed"},
        {"Adapter", "Simulated Integrated Graphics (0x7E57:0x46A6 rev 12)"},
        {"TargetId", 4353},
        {"Setting", "scaling"},
        {"Result", "failed"},
        {"Failure", {{"Operation", "SetCurrentScaling"}, {"Code", 16}, {"Description", "-"}}}};
    // Previous may equal Display here. The schema asks that both are present and well formed; it
    // does not compare them.
    nlohmann::json changed = attached;
    changed["Change"] = "display changed";
    changed["Previous"] = display;
    // A skipped setting was not tried, so it carries a Reason where a failed one carries a
    // Failure. Change and Result have to move together, as the schema ties the one to the other.
    nlohmann::json skipped = failed;
    skipped.erase("Failure");
    skipped["Change"] = "setting skipped";
    skipped["Result"] = "skipped";
    skipped["Reason"] = "display not present";
    // The four lines the cases start from must validate first, or a refusal below could come from
    // the line itself and not from the edit.
    for (const nlohmann::json& line : {attached, failed, changed, skipped}) {
        EXPECT_EQ(ReportTests::CheckSchemaFile(line, DocsSchema("watch")), "") << line;
    }
    // Each case names the line it starts from, since what is required depends on Change. "setting
    // failed" goes with the result "failed" alone, while "setting applied" allows "applied" or
    // "adjusted".
    const struct {
        const char* what;
        nlohmann::json line;
        std::function<void(nlohmann::json&)> change;
        const char* error;
    } cases[] = {
        {"a display attached without its display", attached, [](nlohmann::json& l) { l.erase("Display"); },
         "missing \"Display\""},
        {"a display changed without what it was", changed, [](nlohmann::json& l) { l.erase("Previous"); },
         "missing \"Previous\""},
        {"an adapter added without its index", attached,
         [](nlohmann::json& l) {
             // With the new Change the line is judged by the rules for an adapter. The Display
             // left over from the base line is not what the case is about: the verdict must name
             // the missing index.
             l["Change"] = "adapter added";
             l.erase("AdapterIndex");
         },
         "missing \"AdapterIndex\""},
        {"a setting failed without its failure", failed, [](nlohmann::json& l) { l.erase("Failure"); },
         "missing \"Failure\""},
        {"a setting failed whose failure is none", failed, [](nlohmann::json& l) { l["Failure"] = nullptr; },
         "/Failure: expected type \"object\", got null"},
        {"a setting failed that applied", failed, [](nlohmann::json& l) { l["Result"] = "applied"; },
         "/Result: expected \"failed\", got \"applied\""},
        {"a setting applied that failed", failed, [](nlohmann::json& l) { l["Change"] = "setting applied"; },
         "/Result: expected one of [\"applied\",\"adjusted\"], got \"failed\""},
        {"a setting skipped without its reason", skipped, [](nlohmann::json& l) { l.erase("Reason"); },
         "missing \"Reason\""},
        {"a setting of no name", failed, [](nlohmann::json& l) { l["Setting"] = "scale"; },
         "/Setting: expected one of"},
        {"a change of no name", attached, [](nlohmann::json& l) { l["Change"] = "display plugged"; },
         "/Change: expected one of"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        nlohmann::json wrong = test.line;
        test.change(wrong);
        const std::string error = ReportTests::CheckSchemaFile(wrong, DocsSchema("watch"));
        EXPECT_NE(error.find(test.error), std::string::npos) << error;
    }
}

// A difference and a result carry what their state or outcome needs; without it, or with a name
// of none, they are refused.
TEST(SchemaTest, TheDiffAndApplySchemasRefuseWhatTheirStatesDoNotCarry) {
    // A setting of the whole adapter, so TargetId is null and not left out. Wanted and Current
    // differ, in keeping with the state "differs".
    const nlohmann::json difference = {{"Adapter", "Simulated Integrated Graphics (0x7E57:0x46A6 rev 12)"},
                                       {"TargetId", nullptr},
                                       {"Setting", "lace"},
                                       {"Wanted", true},
                                       {"Current", false},
                                       {"State", "differs"}};
    // A setting of one display, so TargetId is a number. A result also carries what was expected
    // and what is there now: this one failed, and Now still shows "stretched" where "centered" was
    // wanted.
    const nlohmann::json failed = {
        {"Adapter", "Simulated Integrated Graphics (0x7E57:0x46A6 rev 12)"},
        {"TargetId", 4353},
        {"Setting", "scaling"},
        {"Wanted", {{"ScalingType", "centered"}, {"Enable", true}}},
        {"Expected", {{"ScalingType", "centered"}, {"Enable", true}}},
        {"Now", {{"ScalingType", "stretched"}, {"Enable", true}}},
        {"Result", "failed"},
        {"Failure", {{"Operation", "SetCurrentScaling"}, {"Code", 16}, {"Description", "-"}}},
        {"Warnings", nlohmann::json::array()}};
    // Wraps one row into a whole document. The inner braces make the array of one element, which
    // is why the errors below point to /Differences/0 or /Results/0.
    const auto diff = [](nlohmann::json row) { return nlohmann::json{{"Differences", {std::move(row)}}}; };
    // list is the member that holds the row, "Results" or "Reverted". Differences stays in the
    // document as an empty array, so that the row is the only thing that can be wrong.
    const auto apply = [](nlohmann::json row, const char* list) {
        return nlohmann::json{{"Differences", nlohmann::json::array()}, {list, {std::move(row)}}};
    };
    // A display that is not present has no current value, so State and Current change together.
    // The cases below break the pair from either side.
    nlohmann::json absent = difference;
    absent["State"] = "display not present";
    absent["Current"] = nullptr;
    // The Failure of a result that did not fail is null, where a watch line of a skipped setting
    // has no such member at all.
    nlohmann::json applied = failed;
    applied["Result"] = "applied";
    applied["Failure"] = nullptr;
    // Copied from applied, so its Failure is already null. It is valid only in the list Reverted,
    // and the cases below put it and applied into each other's list.
    nlohmann::json reverted = applied;
    reverted["Result"] = "reverted";
    EXPECT_EQ(ReportTests::CheckSchemaFile(diff(difference), DocsSchema("diff")), "");
    EXPECT_EQ(ReportTests::CheckSchemaFile(diff(absent), DocsSchema("diff")), "");
    EXPECT_EQ(ReportTests::CheckSchemaFile(apply(failed, "Results"), DocsSchema("apply")), "");
    EXPECT_EQ(ReportTests::CheckSchemaFile(apply(applied, "Results"), DocsSchema("apply")), "");
    EXPECT_EQ(ReportTests::CheckSchemaFile(apply(reverted, "Reverted"), DocsSchema("apply")), "");
    // Takes the row by value and returns the edited copy, so the rows above stay valid however
    // many cases are made from them.
    const auto changed = [](nlohmann::json row, const char* key, nlohmann::json value) {
        row[key] = std::move(value);
        return row;
    };
    // These documents are built already wrong, unlike the tables above, which edit a copy in the
    // loop. The schema is a column of its own because diff and apply check the same rows of
    // differences: the same bad State is tried against both.
    const struct {
        const char* what;
        nlohmann::json document;
        const char* schema;
        const char* error;
    } cases[] = {
        {"a state of no name", diff(changed(absent, "State", "differ")), "diff", "/State: expected one of"},
        {"a setting of no name", diff(changed(difference, "Setting", "lacy")), "diff", "/Setting: expected one of"},
        {"a difference without its current value", diff(changed(difference, "Current", nullptr)), "diff",
         "/Current: expected type"},
        {"an absent display with a current value", diff(changed(absent, "Current", true)), "diff",
         "/Current: expected type \"null\", got true"},
        {"apply's differences as diff's", diff(changed(absent, "State", "differ")), "apply",
         "/Differences/0/State: expected one of"},
        {"a failed result without its failure", apply(changed(failed, "Failure", nullptr), "Results"), "apply",
         "/Results/0/Failure: expected type \"object\", got null"},
        {"an applied result with a failure", apply(changed(applied, "Failure", failed["Failure"]), "Results"), "apply",
         "/Results/0/Failure: expected type \"null\""},
        {"a result of no name", apply(changed(applied, "Result", "broke"), "Results"), "apply",
         "/Results/0/Result: expected one of"},
        {"a reverted result among the results", apply(reverted, "Results"), "apply",
         "/Results/0/Result: expected one of"},
        {"an applied result among the reverted", apply(applied, "Reverted"), "apply",
         "/Reverted/0/Result: expected one of"},
        {"a result of a setting of no name", apply(changed(failed, "Setting", "scale"), "Results"), "apply",
         "/Results/0/Setting: expected one of"},
        {"the same difference twice",
         {{"Differences", {difference, difference}}},
         "diff",
         "/Differences: items 0 and 1 are the same"},
        {"the same result twice",
         {{"Differences", nlohmann::json::array()}, {"Results", {failed, failed}}},
         "apply",
         "/Results: items 0 and 1 are the same"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const std::string error = ReportTests::CheckSchemaFile(test.document, DocsSchema(test.schema));
        EXPECT_NE(error.find(test.error), std::string::npos) << error;
    }
}

// The table of documents and verdicts that the standard's validator is held to as well
// (SchemaAgreement, tests/tools/SchemaAgreementTest.py): documents as the tool writes them, and
// wrong ones each schema refuses.
TEST(SchemaTest, WrongDocumentsAreRefused) {
    // The table has two parts: "bases" maps a name to a schema and a valid form of its document,
    // and each row of "cases" names a base, the edits to make and whether the result is valid.
    const nlohmann::json table = nlohmann::json::parse(SupportTests::ReadFileBytes(VORKAL_SCHEMA_CASES));
    std::set<std::string> refusing; // the schemas with a wrong document in the table
    for (const nlohmann::json& row : table.at("cases")) {
        // at() throws for a base the table does not have, so a misspelt name fails the test and is
        // not passed over.
        const nlohmann::json& base = table.at("bases").at(row.at("base").get<std::string>());
        const std::string schema = base.at("schema");
        SCOPED_TRACE(schema + ": " + row.at("base").get<std::string>() + ", " + row.at("what").get<std::string>());
        // The base is copied, since several rows can start from the same one.
        nlohmann::json document = base.at("document");
        // A row without "set" gets an empty object. It is kept in a variable because items() only
        // refers to the object: called on the temporary in the loop's head, it would be left
        // referring to an object already destroyed.
        const nlohmann::json set = row.value("set", nlohmann::json::object());
        for (const auto& [pointer, value] : set.items()) {
            // The key is a JSON pointer such as /Adapters/0/Name. Assigning through it replaces
            // the member, or adds it where it is missing.
            document[nlohmann::json::json_pointer(pointer)] = value;
        }
        // Removals come after the values are set, so a row may set a member and take away another
        // in the same object.
        for (const nlohmann::json& pointer : row.value("remove", nlohmann::json::array())) {
            const nlohmann::json::json_pointer member(pointer.get<std::string>());
            // A value cannot erase itself, so the pointer is split into its parent and its last
            // part. That part is used as a key, so the parent has to be an object: erasing an
            // array element this way throws.
            document[member.parent_pointer()].erase(member.back());
        }
        const std::string verdict = ReportTests::CheckSchemaFile(document, DocsSchema(schema));
        if (row.at("valid").get<bool>()) {
            EXPECT_EQ(verdict, "") << document.dump();
        } else {
            EXPECT_NE(verdict, "") << document.dump();
            // Noted from the table's own mark and not from the verdict, so the check below asks
            // whether the table covers a schema, apart from whether the refusal worked.
            refusing.insert(schema);
        }
    }
    // Every command's schema but those of the profile commands has wrong documents in the table.
    for (const char* schema : {"adapters", "displays", "dpst", "lace", "output-format", "power-caps", "power-setting",
                               "report", "record", "save", "scaling", "scaling-caps", "version", "video",
                               "video-fields", "error", "support", "support-written"}) {
        // Without this, a schema whose wrong documents were dropped from the table would go
        // unnoticed, since the loop above checks only the rows it finds.
        EXPECT_TRUE(refusing.contains(schema)) << schema;
    }
}

} // namespace
