// vorkalctl adapters and displays on the shipped example machine, as a table and as JSON.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "RunVorkalctl.h"

namespace {

using ToolsTests::ExampleScenario;
using ToolsTests::NonLogLines;
using ToolsTests::RunVorkalctl;

// Compares complete outputs of the two listing commands with expected text, so a changed column
// width, field or field order fails a test. One row of kListings serves both the table test and
// the JSON test, which loop over it and start the tool anew for each command; a change to the
// example machine has to be made in both forms of that row. The other tests write a scenario with
// a single adapter into a temporary folder and pass it with --sim, to reach texts the example
// machine does not have: absent ones and ones with control characters.
struct Listing {
    const char* command;
    // Headings first, then one line per item, with the exact padding: the comparison is of whole
    // lines, so a longer adapter name in the scenario moves each later column.
    std::vector<std::string> table;
    // Holds the same facts as the table but with decimal ids: 0x7E57 becomes 32343, and adapter id
    // 00000000-0000C4F1 becomes HighPart 0 and LowPart 50417.
    const char* json;
};

// The example machine's adapters and displays as both outputs show them.
const Listing kListings[] = {
    {"adapters",
     {
         "Index  Name                           Vendor  Device  Revision  Driver         Adapter id         Graphics  "
         "Functions",
         "    0  Simulated Integrated Graphics  0x7E57  0x46A6        12  31.0.250.1024  00000000-0000C4F1  yes       "
         "display,3d,media",
         "    1  Simulated Discrete Graphics    0x7E57  0x56A0         8  31.0.250.1024  00000000-0000D210  yes       "
         "3d,media",
     },
     R"({"Adapters": [
         {"AdapterIndex": 0, "Name": "Simulated Integrated Graphics", "VendorId": 32343, "DeviceId": 18086,
          "RevisionId": 12, "DriverVersion": "31.0.250.1024", "AdapterId": {"LowPart": 50417, "HighPart": 0},
          "IsGraphicsDevice": true,
          "SupportedSubfunctionFlags": {"Value": 7, "Names": ["display", "3d", "media"]}},
         {"AdapterIndex": 1, "Name": "Simulated Discrete Graphics", "VendorId": 32343, "DeviceId": 22176,
          "RevisionId": 8, "DriverVersion": "31.0.250.1024", "AdapterId": {"LowPart": 53776, "HighPart": 0},
          "IsGraphicsDevice": true,
          "SupportedSubfunctionFlags": {"Value": 6, "Names": ["3d", "media"]}}]})"},
    {"displays",
     {
         "Adapter  Target  Output  Converter output  Converter  Mux  Active  Attached  Adapter id",
         "      0    4352       5                 0          0    0  yes     yes       00000000-0000C4F1",
         "      0    4353       3                 0          0    0  yes     yes       00000000-0000C4F1",
     },
     R"({"Displays": [
         {"AdapterIndex": 0, "TargetId": 4352, "DisplayOutputType": 5, "ProtocolConverterOutput": 0,
          "ProtocolConverterType": 0, "AttachedDisplayMuxType": 0, "IsDisplayActive": true,
          "IsDisplayAttached": true, "AdapterId": {"LowPart": 50417, "HighPart": 0}},
         {"AdapterIndex": 0, "TargetId": 4353, "DisplayOutputType": 3, "ProtocolConverterOutput": 0,
          "ProtocolConverterType": 0, "AttachedDisplayMuxType": 0, "IsDisplayActive": true,
          "IsDisplayAttached": true, "AdapterId": {"LowPart": 50417, "HighPart": 0}}]})"},
};

// The second adapter has no display: the tool says so once on standard error, in place of the
// library's notice on standard output.
constexpr char kNoDisplaysLine[] = "vorkalctl: adapter 1: no attached displays\n";

// The notice about adapter 1 is expected for both commands, since the run reports it whichever
// listing was asked for.
TEST(TopologyCommandsTest, TablesOfTheExampleMachine) {
    for (const Listing& listing : kListings) {
        SCOPED_TRACE(listing.command);
        SupportTests::TempFolder folder;
        const ToolsTests::ToolRun run = RunVorkalctl(folder, {"--sim", ExampleScenario(), listing.command});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(NonLogLines(run.out), listing.table);
        EXPECT_EQ(NonLogLines(run.out).size(), listing.table.size() + 0) << run.out;
        // Looks at the raw output, because the comparison above sees only what NonLogLines lets
        // through.
        EXPECT_EQ(run.out.find("|Info|"), std::string::npos) << run.out;
        // Equality, not a search: any further line on standard error, such as a warning, fails the
        // test.
        EXPECT_EQ(run.err, kNoDisplaysLine);
    }
}

TEST(TopologyCommandsTest, JsonOfTheExampleMachine) {
    for (const Listing& listing : kListings) {
        SCOPED_TRACE(listing.command);
        SupportTests::TempFolder folder;
        const ToolsTests::ToolRun run = RunVorkalctl(folder, {"--json", "--sim", ExampleScenario(), listing.command});
        EXPECT_EQ(run.status, 0) << run.err;
        // Stops here with the output shown if it is not JSON; parse would throw instead and hide
        // the text.
        ASSERT_TRUE(nlohmann::json::accept(run.out)) << run.out;
        // nlohmann::json sorts the keys of an object, so this comparison covers names and values
        // but cannot notice fields in another order.
        EXPECT_EQ(nlohmann::json::parse(run.out), nlohmann::json::parse(listing.json));
        // The field order is the public record's.
        const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(run.out);
        const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(listing.json);
        // ordered_json keeps the keys as they were read, and dump writes both sides without white
        // space, so the line breaks of the raw literal do not count while the order of the fields
        // does.
        EXPECT_EQ(ordered.dump(), expected.dump());
        EXPECT_EQ(run.err, kNoDisplaysLine);
    }
}

// The name "Other" and vendor id 0x1234 given to this adapter must appear in neither output: the
// texts are null in JSON and "-" in the table, the numbers 0. The adapter id is still shown.
TEST(TopologyCommandsTest, AdapterOfAnotherVendorShowsAbsentTexts) {
    SupportTests::TempFolder folder;
    const std::string scenario = ToolsTests::WriteScenario(
        folder, SupportTests::Scenario{}.add_adapter(
                    SupportTests::Adapter{}.set_pci_vendor_id(0x1234).set_luid_high(-1).set_name("Other")));
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "table");
        std::vector<std::string> arguments = {"--sim", scenario, "adapters"};
        if (json) {
            // A global option goes before the command, hence the insertion at the front.
            arguments.insert(arguments.begin(), "--json");
        }
        const ToolsTests::ToolRun run = RunVorkalctl(folder, arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        if (json) {
            ASSERT_TRUE(nlohmann::json::accept(run.out)) << run.out;
            const nlohmann::json adapter = nlohmann::json::parse(run.out).at("Adapters").at(0);
            EXPECT_EQ(adapter.at("Name"), nullptr);
            EXPECT_EQ(adapter.at("DriverVersion"), nullptr);
            EXPECT_EQ(adapter.at("VendorId"), 0);
            // The high part was set to -1 and is shown as the unsigned value of the same 32 bits,
            // 4294967295, or FFFFFFFF in the table; a -1 in the document would not compare equal.
            EXPECT_EQ(adapter.at("AdapterId"), (nlohmann::json{{"LowPart", 0}, {"HighPart", 0xFFFFFFFFu}}));
        } else {
            EXPECT_EQ(NonLogLines(run.out),
                      (std::vector<std::string>{
                          "Index  Name  Vendor  Device  Revision  Driver  Adapter id         Graphics  Functions",
                          "    0  -        0x0     0x0         0  -       FFFFFFFF-00000000  no        -",
                      }));
        }
    }
}

} // namespace

namespace {

// A name with terminal control sequences: the table escapes them, JSON as JSON does.
TEST(TopologyCommandsTest, ControlCharactersOfVendorTextAreEscaped) {
    SupportTests::TempFolder folder;
#if defined(_WIN32)
    const std::string name = "Evil\x1B[2J\a"; // the ANSI code page's C0 controls are ASCII's
    // The doubled backslashes stand for text the tool prints: the single ESC byte becomes the four
    // characters \x1B, and BEL becomes \x07.
    const std::string shown = "Evil\\x1B[2J\\x07";
#else
    const std::string name = "Evil\x1B[2J\a\xC2\x9B"
                             "0m"; // U+009B, a one-character CSI
    const std::string shown = "Evil\\x1B[2J\\x07\\u009B0m";
#endif
    const std::string scenario =
        ToolsTests::WriteScenario(folder, SupportTests::Scenario{}.add_adapter(SupportTests::Adapter{}.set_name(name)));
    const ToolsTests::ToolRun table = RunVorkalctl(folder, {"--sim", scenario, "adapters"});
    EXPECT_EQ(table.status, 0) << table.err;
    const std::vector<std::string> lines = NonLogLines(table.out);
    // Headings and one adapter; an assertion, since lines[1] is read next.
    ASSERT_EQ(lines.size(), 2u) << table.out;
    // The two spaces on each side are the gaps between columns, so the escaped name has to fill
    // its cell with nothing added to it.
    EXPECT_NE(lines[1].find("  " + shown + "  "), std::string::npos) << lines[1];
    EXPECT_EQ(table.out.find('\x1B'), std::string::npos);

    const ToolsTests::ToolRun json = RunVorkalctl(folder, {"--json", "--sim", scenario, "adapters"});
    ASSERT_TRUE(nlohmann::json::accept(json.out)) << json.out;
    EXPECT_NE(json.out.find("Evil\\u001b[2J\\u0007"), std::string::npos) << json.out;
    // Escaping loses nothing: a reader of the JSON gets back the very bytes the scenario gave as
    // the name.
    EXPECT_EQ(nlohmann::json::parse(json.out)["Adapters"][0]["Name"], name);
}

} // namespace
