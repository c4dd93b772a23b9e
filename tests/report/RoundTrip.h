// Shared by the report suite: every read the read commands make, done in process through our
// library; recording such a walk through the recording VorkalLib; and the comparison of two
// journals of the simulated VorkalLib that the round trip must pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/LogCapture.h"
#include "support/SimEnvironment.h"
#include "wrapper/Wrapper.h"

namespace ReportTests {

// Opens a context, takes both inventories, makes every read of the operations table
// (wrapper/Operations.inc: each operation that fills something in, on each adapter and each
// display) with the requests the read commands send by default (balanced plan, AC power; each
// on/off power feature; each video feature alone, then all seven) and closes; returns what
// each public operation gave back, one line per read.
std::vector<std::string> ReadEverything(VorkalApi::Wrapper& wrapper);

// Empty when the journals are the same call for call and byte for byte, except for addresses
// and handles, which must correspond one to one (the same one in `a` is the same one in `b`);
// otherwise what differs first. An 8-byte word inside a record counts as an address when it
// equals an address argument or a record's address of its journal.
std::string CompareJournals(const std::vector<SupportTests::JournalEntry>& a,
                            const std::vector<SupportTests::JournalEntry>& b);

// The log lines without their times: "Kind: message".
std::vector<std::string> LogTexts(const std::vector<SupportTests::LogLine>& lines);

// Points the recording VorkalLib at `vendorLibrary` and its recording at `output`.
void SetRecorderEnvironment(const std::string& vendorLibrary, const std::string& output, bool redact = false);

std::string ReadText(const std::string& path);

} // namespace ReportTests
