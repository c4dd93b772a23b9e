// The journal of calls: each entry names the function, its arguments (scalars by value,
// addresses as addresses, by-value records as bytes), its result, and byte copies of every
// record whose layout the called function's profile names, as received and as answered.
//
// Records are copied by their Size field, never past the length the simulator knows for the
// record, and records they point to are followed (an adapter id buffer, a path text, the
// elements of an array); a pointer whose field lies beyond the copied bytes is not followed.
// The answered copy is taken from the same addresses and lengths as the received one, so the
// journal never reads memory the caller did not hand in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/Core.h"

namespace VorkalSim {

// A record's bytes in the caller's memory, copied before and after the call.
struct Region {
    std::string path;
    const std::uint8_t* address;
    std::size_t length;
};

// Copies the received records when made; Take copies the answers and hands the entry over,
// Finish appends it to the journal.
class PendingEntry {
public:
    PendingEntry(const Call& call, const char* argNames, const FunctionProfile* profile);
    JournalEntry Take(Result result);
    void Finish(Result result);
    const JournalEntry& Entry() const { return entry_; }
    const std::vector<Region>& Regions() const { return regions_; }

private:
    JournalEntry entry_;
    std::vector<Region> regions_;
};

// What tells one call's answers from another's in a recording: the function with its handles
// (arguments named h...) and scalars, and a digest of the records as received, the request
// they carry: "vklGetDeviceProperties(0xADA1000) 5c1d...". Addresses of the caller's records,
// as arguments or inside records, are left out, as they differ from run to run.
std::string CallKey(const JournalEntry& entry);

// True while the journal is on (State::journalLimit nonzero) and fast mode is off.
bool JournalOn();
// Appends an entry, letting the oldest go past the limit.
void Append(JournalEntry entry);
// Switches the journal on when VORKAL_SIM_JOURNAL names a file (VORKAL_SIM_JOURNAL_LIMIT
// bounds it), off otherwise: what a freshly loaded module and a reset start from.
void JournalFromEnvironment(State& state);

// Appends the journal to the VORKAL_SIM_JOURNAL file when destroyed, that is when the module
// is unloaded or the process ends. Made right after the state, so it goes first.
struct JournalFileAtExit {
    JournalFileAtExit() = default;
    JournalFileAtExit(const JournalFileAtExit&) = delete;
    JournalFileAtExit& operator=(const JournalFileAtExit&) = delete;
    ~JournalFileAtExit();
};

// Appends the entry of a call that is about to fault: received copies only, marked as a fault.
void JournalFault(const Call& call, const char* argNames, const FunctionProfile* profile);

} // namespace VorkalSim
