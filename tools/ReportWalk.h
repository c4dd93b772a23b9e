// The read-only walk of `vorkalctl report` (and of `vorkalctl record`, which runs it through
// the recording VorkalLib): the library and the vendor library it loaded, every adapter and
// display of the session, and for each feature one of: supported, not supported (which flag
// says so), not reachable (which vendor entry is missing) or query failed (the result code the
// library logged). It only reads; nothing is set. The document's schema is docs/Report.md.
#pragma once

#include <string>
#include <vector>

#include "tools/Commands.h"
#include "wrapper/Diagnostics.h"

namespace Vorkalctl::Report {

// What the loader holds now: the vendor library and the forwarded entries it lacks.
struct LibraryFacts {
    VorkalApi::VendorLibraryInfo vendorLibrary;
    std::vector<std::u16string> missingEntries;
};
LibraryFacts ReadLibraryFacts();

// Adds the sections "library", "vendor_library", "adapters", "displays" and "features".
// `facts` decides what is reachable; `diagnostics` reads the codes of the failures logged.
void Walk(Session& session, VorkalApi::Diagnostics& diagnostics, const LibraryFacts& facts, Document& document);

} // namespace Vorkalctl::Report
