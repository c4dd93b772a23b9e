/*
 * Turns calls into journal entries, keeps them in the shared State, and renders them as JSON lines
 * or as recording keys. StartEntry copies the arguments and lets Collector walk the profile's
 * layouts to find the caller's memory. PendingEntry keeps those regions across the call so that
 * Take can copy the same bytes again as the answer, which means it must be made before the handler
 * writes. Append puts finished entries into a bounded queue, and JournalFileAtExit writes out what
 * is left there.
 */
#include "sim/Journal.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/Platform.h"
#include "sim/Bytes.h"

namespace VorkalSim {
namespace {

// "(hDAhandle, pProperties)" -> {"hDAhandle", "pProperties"}
std::vector<std::string> SplitNames(const char* argNames) {
    std::vector<std::string> names;
    std::string current;
    for (const char* c = argNames; *c != 0; ++c) {
        // A name ends at a comma or the closing parenthesis, so "()" yields one empty name. That
        // does no harm in StartEntry, which reads names by argument index.
        if (*c == ',' || *c == ')') {
            names.push_back(current);
            current.clear();
        } else if (*c != '(' && *c != ' ') {
            current += *c;
        }
    }
    return names;
}

// Gives the entry bytes of its own, so it stays readable after the caller reuses or frees the
// memory.
std::vector<std::uint8_t> Copy(const std::uint8_t* address, std::size_t length) {
    return std::vector<std::uint8_t>(address, address + length);
}

// Lists regions depth first, a record before what it points to. StartEntry makes one journal
// record per region in this same order.
struct Collector {
    std::vector<Region> regions;

    void Record(const Layout& layout, const std::uint8_t* address, std::size_t length, const std::string& path) {
        regions.push_back({path, address, length});
        Pointees(layout, address, length, path, 0);
    }

    // Follows the pointers of one record (or array element) whose first `length` bytes are
    // the caller's. Nesting is bounded in case a caller's records point in a circle.
    void Pointees(const Layout& layout, const std::uint8_t* record, std::size_t length, const std::string& path,
                  int depth) {
        // The argument's own record is depth 0, so pointers are followed at depths 0 to 4. An
        // element at depth 5 still appears in the bytes of its array, but its pointers are not
        // read.
        if (depth > 4) {
            return;
        }
        for (const Pointee& pointee : layout.pointees) {
            // The whole pointer must lie within the caller's bytes: with 8-byte pointers and a
            // length of 16, one at offset 8 is read and one at offset 12 is skipped.
            if (pointee.pointerOffset + sizeof(std::uintptr_t) > length) {
                continue;
            }
            const auto* target =
                reinterpret_cast<const std::uint8_t*>(Load<std::uintptr_t>(record, pointee.pointerOffset));
            if (target == nullptr) {
                continue;
            }
            std::size_t bytes = 0;
            std::size_t count = 0;
            if (pointee.length == Pointee::Length::Utf16Text) {
                std::size_t characters = 0;
                while (characters < pointee.bound && Load<std::uint16_t>(target, 2 * characters) != 0) {
                    ++characters;
                }
                // The terminator is copied too when it lies within the bound, which counts
                // characters here. With a bound of 260, a three-letter text gives 2 * 4 = 8 bytes,
                // and a text with no terminator in reach gives 520.
                bytes = 2 * std::min(characters + 1, pointee.bound);
            } else {
                // A record too short to hold the length field says nothing about its target's
                // size, so the target is not read.
                if (pointee.lengthOffset + sizeof(std::uint32_t) > length) {
                    continue;
                }
                const std::size_t field = Load<std::uint32_t>(record, pointee.lengthOffset);
                // A size field counts bytes and leaves count at 0, so the element loop below does
                // not run for it.
                if (pointee.length == Pointee::Length::SizeField) {
                    bytes = std::min(field, pointee.bound);
                } else {
                    // Here the bound is in bytes and the field in elements: with a bound of 4096
                    // and 8-byte elements, a field of 1000 is cut to 512 elements, 4096 bytes.
                    count = std::min(field, pointee.bound / pointee.elementSize);
                    bytes = count * pointee.elementSize;
                }
            }
            const std::string childPath = path + "." + pointee.field;
            regions.push_back({childPath, target, bytes});
            // Without an element layout the array is copied as plain bytes. With one, each
            // element's pointers are followed under a path such as "pRecord.Items[2]".
            if (pointee.element != nullptr) {
                for (std::size_t i = 0; i < count; ++i) {
                    Pointees(*pointee.element, target + i * pointee.elementSize, pointee.elementSize,
                             childPath + "[" + std::to_string(i) + "]", depth + 1);
                }
            }
        }
    }
};

// Fills everything known before the call returns: the arguments and the received copies. The
// regions go back to the caller in step with entry.records; with a null profile, both stay empty.
JournalEntry StartEntry(const Call& call, const char* argNames, const FunctionProfile* profile,
                        std::vector<Region>& regions) {
    JournalEntry entry;
    entry.function = call.function;
    const std::vector<std::string> names = SplitNames(argNames);
    for (std::size_t i = 0; i < call.count; ++i) {
        const Arg& arg = call.args[i];
        JournalArg journaled{i < names.size() ? names[i] : std::string(), arg.kind, arg.bits, {}};
        if (arg.kind == Arg::Kind::Bytes) {
            journaled.bytes = Copy(static_cast<const std::uint8_t*>(arg.bytes), arg.size);
        }
        entry.args.push_back(std::move(journaled));
    }
    if (profile == nullptr) {
        return entry;
    }
    Collector collector;
    for (const ParamRecord& param : profile->records) {
        const std::uint8_t* address = call.Address(param.index);
        if (address == nullptr) {
            continue;
        }
        const Layout& layout = *param.layout;
        std::size_t length = layout.size;
        // The array's length lies in memory behind another argument and is read as the caller set
        // it. A null count pointer gives length 0, and a count of 5000 is cut to 4096 elements.
        if (param.countParameter >= 0) {
            const std::uint8_t* countAddress = call.Address(static_cast<std::size_t>(param.countParameter));
            const std::size_t count = countAddress != nullptr ? Load<std::uint32_t>(countAddress, 0) : 0;
            length = std::min<std::size_t>(count, 4096) * layout.size;
        } else if (layout.sizedByField) {
            // The Size field can shorten the copy but not stretch it: for a 64-byte layout, a Size
            // of 40 copies 40 bytes and a Size of 100 copies 64.
            length = std::min<std::size_t>(RecordSize(address), layout.size);
        }
        collector.Record(layout, address, length, names.at(param.index));
    }
    regions = std::move(collector.regions);
    // One record per region, at the same index, because Take fills the answers by index. The
    // answered copy starts empty.
    for (const Region& region : regions) {
        entry.records.push_back(
            {region.path, reinterpret_cast<std::uintptr_t>(region.address), Copy(region.address, region.length), {}});
    }
    return entry;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * bytes.size());
    for (const std::uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// A value outside the listed kinds falls out of the switch and is shown as "?".
const char* KindName(Arg::Kind kind) {
    switch (kind) {
        case Arg::Kind::Address:
            return "address";
        case Arg::Kind::U32:
            return "u32";
        case Arg::Kind::I32:
            return "i32";
        case Arg::Kind::F64:
            return "f64";
        case Arg::Kind::Bytes:
            return "bytes";
    }
    return "?";
}

} // namespace

PendingEntry::PendingEntry(const Call& call, const char* argNames, const FunctionProfile* profile) {
    entry_ = StartEntry(call, argNames, profile, regions_);
}

// Reads the caller's memory again, so the regions must still be valid. The entry is moved out, so
// call this once, and do not rely on Entry() afterwards.
JournalEntry PendingEntry::Take(Result result) {
    entry_.result = result;
    for (std::size_t i = 0; i < regions_.size(); ++i) {
        entry_.records[i].answered = Copy(regions_[i].address, regions_[i].length);
    }
    return std::move(entry_);
}

void PendingEntry::Finish(Result result) {
    Append(Take(result));
}

std::string CallKey(const JournalEntry& entry) {
    std::string key = entry.function + "(";
    bool first = true;
    std::set<std::uint64_t> addresses;
    for (const JournalArg& arg : entry.args) {
        // Collected before the skip below, so that handles and record addresses alike are
        // recognised when they turn up inside a record.
        if (arg.kind == Arg::Kind::Address && arg.bits != 0) {
            addresses.insert(arg.bits);
        }
        if (arg.kind == Arg::Kind::Bytes || (arg.kind == Arg::Kind::Address && arg.name.rfind('h', 0) != 0)) {
            continue;
        }
        char value[24];
        std::snprintf(value, sizeof value, "0x%llX", static_cast<unsigned long long>(arg.bits));
        key += (first ? "" : ", ") + std::string(value);
        first = false;
    }
    key += ")";
    // A call without records is told apart by its handles and scalars alone, and its key ends at
    // the parenthesis.
    if (entry.records.empty()) {
        return key;
    }
    // The request the records carry, without the caller's addresses in them (an aligned word
    // equal to the address of an argument or record of the call), as FNV-1a.
    for (const JournalRecord& record : entry.records) {
        addresses.insert(record.address);
    }
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](std::uint8_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
    for (const JournalRecord& record : entry.records) {
        // Mixing in the path keeps equal bytes in differently named records from counting as the
        // same request.
        for (const char c : record.path) {
            mix(static_cast<std::uint8_t>(c));
        }
        const std::vector<std::uint8_t>& bytes = record.received;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Only whole words at multiples of 8 are compared: in a 20-byte record those at 0 and
            // 8, while the last 4 bytes are mixed as they are. A matching word counts as eight
            // zeros, so the key holds from run to run.
            if (i % 8 == 0 && i + 8 <= bytes.size() && addresses.count(Load<std::uint64_t>(bytes.data(), i)) != 0) {
                for (int k = 0; k < 8; ++k) {
                    mix(0);
                }
                // Together with the loop's own increment this moves on by 8, to the next word.
                i += 7;
                continue;
            }
            mix(bytes[i]);
        }
    }
    char digest[20];
    std::snprintf(digest, sizeof digest, " %016llx", static_cast<unsigned long long>(hash));
    return key + digest;
}

bool JournalOn() {
    const State& state = TheState();
    return state.journalLimit != 0 && !state.fastMode;
}

void Append(JournalEntry entry) {
    State& state = TheState();
    // This check must come first: with a limit of 0 the loop below would go on popping from an
    // empty queue.
    if (state.journalLimit == 0) {
        return;
    }
    // A loop, since the limit may have been lowered: with 5 entries and a limit of 3 it drops 3,
    // and the new entry makes 3 again.
    while (state.journal.size() >= state.journalLimit) {
        state.journal.pop_front();
        ++state.journalDropped;
    }
    state.journal.push_back(std::move(entry));
}

void JournalFromEnvironment(State& state) {
    const std::optional<std::u16string> file = Platform::GetEnvironmentValue(VKLSIM_JOURNAL_VARIABLE);
    // Cleared first, so a reset without the variable also turns off a journal that was on.
    state.journalLimit = 0;
    if (!file || file->empty()) {
        return;
    }
    state.journalLimit = VKLSIM_JOURNAL_DEFAULT_LIMIT;
    if (const auto limit = Platform::GetEnvironmentValue(VKLSIM_JOURNAL_LIMIT_VARIABLE)) {
        const std::string text = Platform::Utf16ToUtf8(*limit);
        std::size_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be a nonzero number that fits. "100x", "0" or an overflowing value
        // leaves the default limit in place.
        if (error == std::errc() && end == text.data() + text.size() && value != 0) {
            state.journalLimit = value;
        }
    }
}

JournalFileAtExit::~JournalFileAtExit() {
    const std::optional<std::u16string> path = Platform::GetEnvironmentValue(VKLSIM_JOURNAL_VARIABLE);
    const State& state = TheState();
    // With nothing recorded and nothing dropped, the file is not even created.
    if (!path || path->empty() || (state.journal.empty() && state.journalDropped == 0)) {
        return;
    }
    // An exception leaving a destructor would end the process, so those from the writing are
    // caught here.
    try {
        std::ofstream file(std::filesystem::path(*path), std::ios::binary | std::ios::app);
        if (state.journalDropped != 0) {
            file << nlohmann::json{{"dropped", state.journalDropped}}.dump() << '\n';
        }
        for (const JournalEntry& entry : state.journal) {
            file << ToJson(entry) << '\n';
        }
        // Buffered output may fail only when it is written out, so the stream is flushed before
        // its state is tested.
        file.flush();
        if (!file) {
            std::fprintf(stderr, "simulated VorkalLib: cannot write the journal to %s\n",
                         Platform::Utf16ToUtf8(*path).c_str());
        }
    } catch (const std::exception&) {
        // Out of memory at exit: the journal is lost, the process still ends normally.
    }
}

// Must run before the fault is raised, as nothing runs in this call afterwards. The regions are
// discarded because there will be no answer to copy.
void JournalFault(const Call& call, const char* argNames, const FunctionProfile* profile) {
    std::vector<Region> regions;
    JournalEntry entry = StartEntry(call, argNames, profile, regions);
    entry.fault = true;
    Append(std::move(entry));
}

// dump without an indent gives a single line and escapes line breaks inside strings, so the
// journal file holds one entry per line.
std::string ToJson(const JournalEntry& entry) {
    nlohmann::json args = nlohmann::json::array();
    for (const JournalArg& arg : entry.args) {
        nlohmann::json value = {{"name", arg.name}, {"kind", KindName(arg.kind)}, {"value", arg.bits}};
        if (arg.kind == Arg::Kind::Bytes) {
            value["bytes"] = Hex(arg.bytes);
        }
        args.push_back(std::move(value));
    }
    nlohmann::json records = nlohmann::json::array();
    for (const JournalRecord& record : entry.records) {
        records.push_back({{"path", record.path},
                           {"address", static_cast<std::uint64_t>(record.address)},
                           {"received", Hex(record.received)},
                           {"answered", Hex(record.answered)}});
    }
    return nlohmann::json{{"function", entry.function},
                          {"args", std::move(args)},
                          {"result", entry.result},
                          {"fault", entry.fault},
                          {"records", std::move(records)}}
        .dump();
}

} // namespace VorkalSim
