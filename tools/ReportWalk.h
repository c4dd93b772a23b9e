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

// What the loader holds now: the vendor library (or, while none is loaded, the file or name
// its last load tried), the entries it lacks (the loader's own among them), and why it is not
// open (VendorLibraryProblem).
struct LibraryFacts {
    VorkalApi::VendorLibraryInfo vendorLibrary;
    std::vector<std::u16string> missingEntries;
    std::string loadError;
};
LibraryFacts ReadLibraryFacts();

// Adds the sections "library", "vendor_library", "adapters", "displays" and "features".
// `facts` decides what is reachable; a read that fails tells the failure the library logged
// last during it (Diagnostics::LastFailure). Returns the reads that failed ("query failed"),
// each as the failure of its adapter, display and feature.
std::vector<Failure> Walk(Session& session, const LibraryFacts& facts, Document& document);

} // namespace Vorkalctl::Report
