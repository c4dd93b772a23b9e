// vorkalctl video get|set on one adapter with vendor ranges for noise reduction, standard and
// total colour correction: what each command shows, how a set keeps the fields it does not
// name, and its exit status.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "RunVorkalctl.h"

namespace {

using SupportTests::VideoFeature;
using ToolsTests::NonLogLines;
using ToolsTests::RunVorkalctl;
using ToolsTests::ToolRun;

// Builds the simulated machine, runs the video commands against it through the fixture, and checks
// exit status, standard error and the JSON or table printed. Adapter 0 has readable features, with
// one inverted range that makes a set of all features fail; adapter 1 fails its capability query,
// for the refusal tests. The fixture's Run asks for JSON unless its second argument is false, and
// Json gives the document of a run to compare. Lists of feature and field names are expanded from
// video/Features.inc, the table of the features, so they follow that table without being copied
// here.
SupportTests::Scenario Machine() {
    return SupportTests::Scenario{}
        .add_adapter(
            SupportTests::Adapter{}
                .add_video_feature(
                    VideoFeature{}.set_key("sharpness").set_value("InlineEnable", 1).set_value("InlineValue", 40))
                .add_video_feature(VideoFeature{}
                                       .set_key("noise_reduction")
                                       .set_range("LevelRange", 0, 64, 16)
                                       .set_value("NoiseReductionEnable", 1)
                                       .set_value("NoiseReductionLevel", 12))
                .add_video_feature(VideoFeature{}
                                       .set_key("standard_color_correction")
                                       .set_float_range("HueRange", -180.0f, 180.0f, 0.0f)
                                       .set_float_value("HueValue", 12.5f))
                .add_video_feature(VideoFeature{}
                                       .set_key("total_color_correction")
                                       .set_range("RedRange", 0, 255, 128)
                                       .set_range("GreenRange", 0, 255, 128)
                                       .set_range("BlueRange", 0, 255, 128)
                                       .set_range("YellowRange", 0, 255, 128)
                                       .set_range("CyanRange", 0, 255, 128)
                                       .set_range("MagentaRange", 9, 1, 128)))
        .add_adapter(SupportTests::Adapter{}.set_video_caps_result(0x40000001));
}

// GoogleTest constructs a new fixture for each TEST_F, so every test begins with the values given
// in Machine() and not with what an earlier test set.
class VideoCommandsTest : public ToolsTests::ToolOnMachine {
protected:
    VideoCommandsTest() : ToolOnMachine(Machine()) {}
};

// A set prints the feature as it now is, plus a Set entry with what was asked, expected, held
// before and held now. Asked is the full feature, not only the named fields: Enable=off on
// sharpness asks for Value 40 too, taken from Before. The outcome is "applied" where Now equals
// Asked and "adjusted" where it does not.
TEST_F(VideoCommandsTest, OneFeatureCommandsShowWhatTheLibraryReads) {
    struct Row {
        std::vector<std::string> arguments;
        const char* json;
    };
    // No feature is set twice, and sharpness is read before it is set, so each Before holds the
    // values of Machine(). The hues 12.5 and -90.5 are exact in binary; a value such as 0.1 would
    // change when a float is widened to the double of a JSON number.
    const Row rows[] = {
        {{"video", "get", "--adapter", "0", "--feature", "sharpness"},
         R"({"Sharpness": {"Enable": true, "Value": 40}})"},
        {{"video", "get", "--adapter", "0", "--feature", "Film-Mode-Detection"},
         R"({"FilmModeDetection": {"Enable": false}})"},
        // Level 100 is outside 0..64, sent only when forced: the default 16 is what the adapter then
        // holds, adjusted.
        {{"video", "set", "--adapter", "0", "--feature", "noise-reduction", "Level=100", "AutoDetect=on", "--force"},
         R"({"NoiseReduction": {"Enable": true, "AutoDetect": true, "Level": 16},
             "Set": [{"Setting": "video/noise-reduction", "Outcome": "adjusted",
                      "Asked": {"Enable": true, "AutoDetect": true, "Level": 100},
                      "Expected": {"Enable": true, "AutoDetect": true, "Level": 16},
                      "Before": {"Enable": true, "AutoDetect": false, "Level": 12},
                      "Now": {"Enable": true, "AutoDetect": true, "Level": 16}}]})"},
        {{"video", "set", "--adapter", "0", "--feature", "sharpness", "Enable=off"},
         R"({"Sharpness": {"Enable": false, "Value": 40},
             "Set": [{"Setting": "video/sharpness", "Outcome": "applied", "Asked": {"Enable": false, "Value": 40},
                      "Expected": {"Enable": false, "Value": 40}, "Before": {"Enable": true, "Value": 40},
                      "Now": {"Enable": false, "Value": 40}}]})"},
        {{"video", "set", "--adapter", "0", "--feature", "standard-color-correction", "Hue=-90.5", "Enable=on"},
         R"({"StandardColorCorrection": {"Enable": true, "Brightness": 0.0, "Contrast": 0.0, "Hue": -90.5,
                                         "Saturation": 0.0},
             "Set": [{"Setting": "video/standard-color-correction", "Outcome": "applied",
                      "Asked": {"Enable": true, "Brightness": 0.0, "Contrast": 0.0, "Hue": -90.5, "Saturation": 0.0},
                      "Expected": {"Enable": true, "Brightness": 0.0, "Contrast": 0.0, "Hue": -90.5, "Saturation": 0.0},
                      "Before": {"Enable": false, "Brightness": 0.0, "Contrast": 0.0, "Hue": 12.5, "Saturation": 0.0},
                      "Now": {"Enable": true, "Brightness": 0.0, "Contrast": 0.0, "Hue": -90.5, "Saturation": 0.0}}]})"},
    };
    for (const Row& row : rows) {
        // Names the row by its verb and last argument, for example "set Enable=off".
        SCOPED_TRACE(row.arguments[1] + " " + row.arguments.back());
        EXPECT_EQ(Json(row.arguments), nlohmann::json::parse(row.json));
    }
}

// JSON has no NaN or infinity: a field that holds one is null in the document, its text in the table.
TEST(VideoCommandsNotANumber, IsNullInJsonAndNamedInTheTable) {
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInfinity = std::numeric_limits<float>::infinity();
    // Not a test of the fixture: it needs another machine, whose one adapter holds the unusual
    // values.
    SupportTests::TempFolder folder;
    // Saturation and the enable flag are left out and read as 0.0 and false, while Hue 1.5 shows
    // that an ordinary number beside the unusual ones is still written as a number.
    const std::string scenario = ToolsTests::WriteScenario(
        folder, SupportTests::Scenario{}.add_adapter(
                    SupportTests::Adapter{}.add_video_feature(VideoFeature{}
                                                                  .set_key("standard_color_correction")
                                                                  .set_float_value("BrightnessValue", kNaN)
                                                                  .set_float_value("ContrastValue", -kInfinity)
                                                                  .set_float_value("HueValue", 1.5f))));
    const std::vector<std::string> get = {"--sim", scenario, "video", "get", "--feature", "standard-color-correction"};
    // A copy, so that get stays as it is for the table run below.
    std::vector<std::string> json = get;
    json.insert(json.begin(), "--json");
    const ToolRun document = RunVorkalctl(folder, json);
    ASSERT_EQ(document.status, 0) << document.err;
    EXPECT_EQ(nlohmann::json::parse(document.out),
              nlohmann::json::parse(R"({"StandardColorCorrection": {"Enable": false, "Brightness": null,
                                        "Contrast": null, "Hue": 1.5, "Saturation": 0.0}})"));
    const ToolRun table = RunVorkalctl(folder, get);
    ASSERT_EQ(table.status, 0) << table.err;
    const std::vector<std::string> lines = NonLogLines(table.out);
    // std::find wants an equal line, so the padding counts: values start two places after the
    // longest field name, which gives "Contrast" four spaces and "Brightness" two.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Brightness  nan"), lines.end()) << table.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Contrast    -inf"), lines.end()) << table.out;
}

// Reading all features succeeds in spite of the inverted magenta range; only the set further down
// fails on it.
TEST_F(VideoCommandsTest, WithoutAFeatureAllSevenAreShownAndSet) {
    const ToolRun get = Run({"video", "get", "--adapter", "0"});
    ASSERT_EQ(get.status, 0) << get.err;
    const auto all = nlohmann::ordered_json::parse(get.out); // in the document's order
    std::vector<std::string> sections;
    for (const auto& [key, value] : all.items()) {
        sections.push_back(key);
    }
    // Each row of Features.inc expands to its name as a string, so a feature added there is
    // expected here at once. The macro is defined again in a later test with another body, which
    // needs it to be undefined in between.
    const std::vector<std::string> table = {
#define VORKAL_VIDEO_FEATURE(number, Name, ENUMERATOR, c_name, kind) #Name,
#include "video/Features.inc"
    };
    EXPECT_EQ(sections, table); // every feature of the table, in its order
    // 12.5 is the value the machine was given; the default of its hue range is 0, so a tool that
    // showed defaults would fail here.
    EXPECT_EQ(all["StandardColorCorrection"]["Hue"], 12.5);

    // The total colour correction of this machine has an inverted magenta range, so a set of
    // all features ends in the library's range exception.
    const ToolRun run = Run({"video", "set", "--adapter", "0", "Sharpness.Value=7"});
    // Status 1, not 2: the command line is valid and it is the library that fails, on a magenta
    // range from 9 to 1.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("vorkalctl: adapter 0: GetSetAllVideoSettings: Max value is smaller than Min value\n"),
              std::string::npos)
        << run.err;
    // Even a failed run leaves a document on standard output, with the failure under Error.
    ASSERT_TRUE(nlohmann::json::accept(run.out)) << run.out;
    EXPECT_EQ(nlohmann::json::parse(run.out).at("Error").at("Adapter"), 0);
}

// The tool names each feature and field as the table of the features does, in its order, and
// takes a feature's number for it.
TEST_F(VideoCommandsTest, NamesTheFeaturesAndFieldsAsTheTable) {
    // Maps the type names of the table to the words the tool prints. The lookup uses at, which
    // throws for a type missing here, so a new type in the table cannot pass unnoticed.
    const std::map<std::string, std::string> types = {{"Flag", "flag"}, {"Unsigned", "unsigned"}, {"Float", "float"}};
    // Each field becomes one string of the form "Feature.Field type". The adjacent literals are
    // joined first, and adding the std::string from the map then makes the whole a std::string.
    const std::vector<std::string> table = {
#define VORKAL_VIDEO_FIELD(Feature, Field, c_field, type) #Feature "." #Field " " + types.at(#type),
#include "video/Features.inc"
    };
    const ToolRun fields = Run({"video", "fields", "--adapter", "0"});
    ASSERT_EQ(fields.status, 0) << fields.err;
    const nlohmann::json document = nlohmann::json::parse(fields.out);
    std::vector<std::string> listed;
    for (const nlohmann::json& row : document.at("Fields")) {
        // Puts the tool's row into the same form as the table's, so that one comparison covers
        // spelling, type, order and number of the fields.
        listed.push_back(row.at("Feature").get<std::string>() + "." + row.at("Field").get<std::string>() + " " +
                         row.at("Type").get<std::string>());
    }
    EXPECT_EQ(listed, table) << fields.out;

    // Pairs each feature's number with its name: the loop below asks by number and expects the
    // section to come back under the name.
    const struct {
        int number;
        std::string name;
    } features[] = {
#define VORKAL_VIDEO_FEATURE(number, Name, ENUMERATOR, c_name, kind) {number, #Name},
#include "video/Features.inc"
    };
    for (const auto& feature : features) {
        const nlohmann::json read =
            Json({"video", "get", "--adapter", "0", "--feature", std::to_string(feature.number)});
        // Has to come before begin().key(), which is valid only for an object that has a member.
        ASSERT_TRUE(read.is_object()) << feature.name;
        EXPECT_EQ(read.begin().key(), feature.name);
    }
}

// The false asks for the table. AutoDetect was not given to the machine and shows as "no"; Level
// is the 12 it holds, not the range's default of 16.
TEST_F(VideoCommandsTest, TableShowsOneLinePerField) {
    const ToolRun run = Run({"video", "get", "--adapter", "0", "--feature", "noise-reduction"}, false);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(NonLogLines(run.out), (std::vector<std::string>{"Enable      yes", "AutoDetect  no", "Level       12"}));
}

// Adapter 1 answers its capability query with 0x40000001, so a read and a set both stop there. The
// message names the feature only where --feature gave one.
TEST_F(VideoCommandsTest, ARefusedRequestSaysWhatTheLibraryLogged) {
    const struct {
        std::vector<std::string> arguments;
        const char* said;
    } refused[] = {
        {{"video", "get", "--adapter", "1"},
         "vorkalctl: adapter 1: GetSetVideoSettings failed with 0x40000001 (VKL_RESULT_ERROR_NOT_LOADED): Error when "
         "getting video caps\n"},
        {{"video", "set", "--adapter", "1", "--feature", "sharpness", "Value=3"},
         "vorkalctl: adapter 1, feature sharpness: GetSetVideoSettings failed with 0x40000001 "
         "(VKL_RESULT_ERROR_NOT_LOADED): Error when getting video caps\n"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.arguments[1]);
        const ToolRun run = Run(row.arguments);
        EXPECT_EQ(run.status, 1);
        // A search, since standard error also carries the library's own log lines.
        EXPECT_NE(run.err.find(row.said), std::string::npos) << run.err;
        ASSERT_TRUE(nlohmann::json::accept(run.out)) << run.out;
        EXPECT_EQ(nlohmann::json::parse(run.out).at("Error").at("Operation"), "GetSetVideoSettings");
    }
}

// Status 2 means the request was refused as a command line, in contrast to the 1 of a library
// failure. Adapter 0 is used because it can be read, so a 2 does not come from the machine.
TEST_F(VideoCommandsTest, CommandLinesThatCannotBeSentAreUsageErrors) {
    // Among the reasons: no field to set, a field sharpness does not have, a negative number for
    // an unsigned field, a word that is no flag, a field of another feature than the one named, a
    // field without its feature, and a field without a value.
    const std::vector<std::vector<std::string>> wrong = {
        {"video", "get", "--adapter", "0", "--feature", "super-resolution"},
        {"video", "set", "--adapter", "0", "--feature", "sharpness"},
        {"video", "set", "--adapter", "0", "--feature", "sharpness", "Level=3"},
        {"video", "set", "--adapter", "0", "--feature", "sharpness", "Value=-1"},
        {"video", "set", "--adapter", "0", "--feature", "sharpness", "Enable=maybe"},
        {"video", "set", "--adapter", "0", "--feature", "sharpness", "NoiseReduction.Level=3"},
        {"video", "set", "--adapter", "0", "Value=3"},
        {"video", "set", "--adapter", "0", "Sharpness.Value"},
    };
    for (const auto& arguments : wrong) {
        SCOPED_TRACE(arguments.back());
        EXPECT_EQ(Run(arguments).status, 2);
    }
}

} // namespace
