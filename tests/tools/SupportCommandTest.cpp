// vorkalctl support: one file with the versions, the report, the recording, the log file's last
// lines and the VORKAL_* environment, against docs/support.schema.json; redacted, it holds no
// adapter name or id and no folder of the machine.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "DocsSchema.h"
#include "RunVorkalctl.h"
#include "report/SchemaCheck.h"
#include "support/LogCapture.h"

namespace {

using SupportTests::TempFolder;
using ToolsTests::DocsSchema;
using ToolsTests::RunVorkalctl;
using ToolsTests::ToolRun;

// The every-feature machine with names and ids found nowhere else, in a folder whose name is
// found nowhere else either.
struct Machine {
    TempFolder folder;
    std::filesystem::path place = folder / "Folder-Of-Ann";
    std::string scenario;
    std::string logFile;
    Machine() {
        std::filesystem::create_directory(place);
        nlohmann::json machine =
            nlohmann::json::parse(SupportTests::ReadFileBytes(VORKAL_EXAMPLE_SCENARIOS "/every-feature.json"));
        machine["adapters"][0]["properties"]["AdapterName"] = "Quokka Graphics 9000";
        machine["adapters"][0]["properties"]["AdapterIdLowPart"] = "0x5A17C0DE";
        machine["adapters"][0]["properties"]["AdapterIdHighPart"] = "0x00BEEF42";
        scenario = ToolsTests::WriteFile(folder, "Folder-Of-Ann/machine.json", machine.dump());
        logFile = (place / "vorkal.log").string();
    }
    ToolRun Support(const std::string& file, bool redact) const {
        std::vector<std::string> arguments = {"--json", "--sim",   scenario, "--log-file",
                                              logFile,  "support", "-o",     file};
        if (redact) {
            arguments.push_back("--redact");
        }
        return RunVorkalctl(folder, arguments, {{"VORKAL_SUPPORT_TEST", (place / "marker").string()}});
    }
};

// What must not be in a redacted file: the name, the id as each part of the file could write it
// (a number, hexadecimal in either case, its bytes), and the folder; the plain file has the
// forms marked.
struct Secret {
    const char* text;
    bool inPlainFile;
};
const Secret kSecrets[] = {{"Quokka", true},   {"1511506142", true},   {"5A17C0DE", true}, {"5a17c0de", false},
                           {"dec0175a", true}, {"12513090", true},     {"BEEF42", true},   {"beef42", false},
                           {"42efbe", true},   {"Folder-Of-Ann", true}};

TEST(SupportCommandTest, RedactedFileHoldsNoAdapterNameIdOrFolder) {
    const Machine machine;
    for (const bool redact : {false, true}) {
        SCOPED_TRACE(redact ? "redacted" : "plain");
        const std::string file = (machine.folder / (redact ? "redacted.json" : "plain.json")).string();
        const ToolRun run = machine.Support(file, redact);
        ASSERT_EQ(run.status, 0) << run.err;
        const nlohmann::json printed = nlohmann::json::parse(run.out);
        EXPECT_EQ(ReportTests::CheckSchemaFile(printed, DocsSchema("support-written")), "") << run.out;
        EXPECT_EQ(printed.at("Support").at("Redacted"), redact);
        const std::string text = SupportTests::ReadFileBytes(file);
        const nlohmann::json document = nlohmann::json::parse(text);
        EXPECT_EQ(ReportTests::CheckSchemaFile(document, DocsSchema("support")), "");
        // The machine's own paths are in every part: the scenario's in the environment, the
        // log file's, the simulator's in the report and the recording.
        EXPECT_NE(document.at("LogFile").at("Path").get<std::string>().find("vorkal.log"), std::string::npos);
        for (const Secret& secret : kSecrets) {
            if (redact) {
                EXPECT_EQ(text.find(secret.text), std::string::npos) << secret.text << " in\n" << text;
            } else if (secret.inPlainFile) {
                EXPECT_NE(text.find(secret.text), std::string::npos)
                    << secret.text << " is in no part of the plain file";
            }
        }
        if (redact) {
            const std::string build = std::filesystem::path(VORKAL_SIM_PATH).parent_path().string();
            EXPECT_EQ(text.find(build), std::string::npos) << build;
            EXPECT_EQ(text.find(machine.folder.path().string()), std::string::npos);
            EXPECT_EQ(document["Report"]["Adapters"][0]["Name"], "Adapter 0");
            // The recording still replays, with the redacted names and ids.
            const std::string recording =
                ToolsTests::WriteFile(machine.folder, "replayed.json", document.at("Recording").dump());
            const ToolRun replay = RunVorkalctl(machine.folder, {"--json", "--sim", recording, "adapters"});
            ASSERT_EQ(replay.status, 0) << replay.err;
            const nlohmann::json adapter = nlohmann::json::parse(replay.out).at("Adapters").at(0);
            EXPECT_EQ(adapter.at("Name"), "Adapter 0");
            EXPECT_EQ(adapter.at("AdapterId"), document["Report"]["Adapters"][0]["AdapterId"]);
        }
    }
}

// Each part is what its own command gives: the versions of --version, the report of report,
// the log file's lines, the environment the tool was given (not what it sets for the recorder).
TEST(SupportCommandTest, EachPartIsWhatItsCommandGives) {
    const Machine machine;
    const std::string file = (machine.folder / "support.json").string();
    ASSERT_EQ(machine.Support(file, false).status, 0);
    const nlohmann::json document = nlohmann::json::parse(SupportTests::ReadFileBytes(file));

    const ToolRun version = RunVorkalctl(machine.folder, {"--json", "--version"});
    const nlohmann::json versions = nlohmann::json::parse(version.out).at("Version");
    EXPECT_EQ(document["Version"]["ToolVersion"], versions["ToolVersion"]);
    EXPECT_EQ(document["Version"]["LibraryVersion"], versions["LibraryVersion"]);
    EXPECT_EQ(document["Version"]["Platform"], versions["Platform"]);

    const ToolRun report = RunVorkalctl(machine.folder, {"--json", "--sim", machine.scenario, "report"});
    ASSERT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(document["Report"], nlohmann::json::parse(report.out));
    EXPECT_EQ(document["Recording"]["recording"]["redacted"], false);

    EXPECT_EQ(document["LogFile"]["Path"], machine.logFile);
    EXPECT_EQ(document["LogFile"]["ReadError"], nullptr);
    const std::string log = SupportTests::ReadFileBytes(machine.logFile);
    ASSERT_FALSE(document["LogFile"]["Lines"].empty()) << log;
    const std::string last = document["LogFile"]["Lines"].back();
    EXPECT_NE(log.find(last), std::string::npos) << last;

    EXPECT_EQ(document["Environment"]["VORKAL_SUPPORT_TEST"], (machine.place / "marker").string());
    EXPECT_EQ(document["Environment"]["VORKAL_SIM_SCENARIO"], machine.scenario);
    for (const auto& [name, value] : document["Environment"].items()) {
        EXPECT_EQ(name.rfind("VORKAL_RECORD_", 0), std::string::npos) << name;
    }
}

// Most wanted where nothing works: a vendor library that cannot be loaded still gives the file,
// with the reason in the report, and exit 1.
TEST(SupportCommandTest, WrittenWhenTheVendorLibraryCannotBeLoaded) {
    TempFolder folder;
    const std::string notALibrary = ToolsTests::WriteFile(folder, "NotALibrary.dll", "not a library");
    const std::string file = (folder / "support.json").string();
    const ToolRun run =
        RunVorkalctl(folder, {"--json", "--vendor-lib", notALibrary, "support", "-o", file, "--redact"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(ReportTests::CheckSchemaFile(nlohmann::json::parse(run.out), DocsSchema("support-written")), "")
        << run.out;
    const nlohmann::json document = nlohmann::json::parse(SupportTests::ReadFileBytes(file));
    EXPECT_EQ(ReportTests::CheckSchemaFile(document, DocsSchema("support")), "");
    EXPECT_EQ(document["Recording"], nullptr);
    EXPECT_EQ(document["Report"]["VendorLibrary"]["Source"], "not loaded");
    EXPECT_EQ(document["Report"]["VendorLibrary"]["RequestedPath"], "NotALibrary.dll");
    EXPECT_NE(document["Report"]["VendorLibrary"]["LoadError"], nullptr);
}

} // namespace
