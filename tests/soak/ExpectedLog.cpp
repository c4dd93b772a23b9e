/*
 * Works out, from the journal of vendor calls made in one step, the log lines that step has to
 * have written. ExpectedLines passes the entries in call order to a Reader, which turns each
 * failed call into lines by the first matching row of kRules and adds the lines that come from
 * answers, such as a count of zero. The Reader carries state from entry to entry (target ids, an
 * open count query, settings reads still due), so it serves a single step and its order must be
 * kept. GetDisplaysInfo is also walked along the adapter table, because a null adapter leaves a
 * log line but no call.
 */
#include "ExpectedLog.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "support/WrapperFixture.h"

namespace Soak {

using TestSupport::FailureLine;
using TestSupport::LogLine;
using TestSupport::NoticeLine;

namespace {

namespace Records = Sim::Records;

// Which calls of a function a rule is about: any, those whose first record holds a value in a
// field, or those whose named argument is (or is not) a null address.
struct When {
    // The two RecordU32 kinds differ when the record ends before the field: RecordU32 then does
    // not match, RecordU32OrShort does. RecordU8 compares only zero against nonzero.
    enum Kind { Always, RecordU32, RecordU32OrShort, RecordU8, ArgNull, ArgSet } kind = Always;
    // The offset and value serve the record kinds, the argument name the two Arg kinds; Always
    // uses none of them.
    std::size_t offset = 0;
    std::uint32_t value = 0;
    const char* arg = nullptr;
};
constexpr When kAlways{};
template <std::size_t Offset>
constexpr When U32At(Records::FieldAt<Offset, 4>, std::uint32_t value) {
    // The offset is deduced from the type of the field constant. A field that is not four bytes
    // wide does not compile here, which keeps a rule from reading across its neighbour.
    return {When::RecordU32, Offset, value, nullptr};
}
// A wire-format set goes back with the Size its get answered, so the journal's copy of it may
// end before the operation field; the get before it is always copied whole.
template <std::size_t Offset>
constexpr When U32AtOrShort(Records::FieldAt<Offset, 4>, std::uint32_t value) {
    return {When::RecordU32OrShort, Offset, value, nullptr};
}
template <std::size_t Offset>
constexpr When U8At(Records::FieldAt<Offset, 1>, std::uint32_t value) {
    // Accepts one-byte fields only, for the same reason. The value is taken as false or true and
    // not as an exact byte.
    return {When::RecordU8, Offset, value, nullptr};
}
constexpr auto kLaceGet = Records::LaceConfig::LaceGetOperation;
constexpr auto kWireOperation = Records::GetSetWireFormatConfig::WireFormatOperation;
constexpr auto kVideoDetailsCount = Records::VideoProcessingFeatureCaps::FeatureDetailsCount;
constexpr auto kVideoIsSet = Records::VideoProcessingFeatureGetSet::IsSetRequest;
constexpr When Null(const char* arg) {
    return {When::ArgNull, 0, 0, arg};
}
constexpr When Set(const char* arg) {
    return {When::ArgSet, 0, 0, arg};
}

// A line's operation literal: a fixed one, or that of the video feature the call names.
constexpr const char* kFeatureOperation = "";

// One expected log line as a rule writes it. The result code is not part of it, since Add takes
// that from the failed call.
struct Line {
    const char* operation;
    const char* description;
    bool targetId = false; // the description ends with the target id of the call's display
};

// The function, the step's operation and the condition must all fit. The order of the table
// matters only where several rows could fit the same call, as the first one ends the search. A
// second line is written only if its description is not null.
struct Rule {
    const char* function;
    const char* within; // the public operation the rule is for; null: any
    When when;
    Line line;
    Line then = {nullptr, nullptr}; // a second line with the same code
};

// Stands in the "within" column of rows that hold for any operation.
constexpr const char* kIn = nullptr;

// The failure tables, by vendor function. The first rule that matches a failed call gives its
// lines.
const Rule kRules[] = {
    {"vklInit", kIn, kAlways, {"InitializeVorkalLibraryHandle", "Failed to initialize Vorkal Library"}},
    {"vklClose", kIn, kAlways, {"CloseVorkalLibraryHandle", "Failed to close Vorkal Library context"}},
    {"vklEnumerateDevices",
     kIn,
     Null("phDevices"),
     {"GetAdaptersHandles", "Failed to get Adapter Count"},
     {"GetAdaptersInfo", "Failed to get display adapter handle"}},
    {"vklEnumerateDevices",
     kIn,
     Set("phDevices"),
     {"GetAdaptersHandles", "Failed to Get hDevices Handle"},
     {"GetAdaptersInfo", "Failed to get display adapter handle"}},
    {"vklGetDeviceProperties",
     "GetAdaptersInfo",
     kAlways,
     {"GetAdaptersInfo", "Failed to Get Device Properties for Adapter"}},
    {"vklGetDeviceProperties",
     "GetDisplaysInfo",
     kAlways,
     {"GetDisplaysInfo", "Failed to Get Device Properties for Adapter"}},
    {"vklEnumerateDisplayOutputs", kIn, Null("phDisplayOutputs"), {"GetDisplaysInfo", "Failed to Get Display_count"}},
    {"vklEnumerateDisplayOutputs", kIn, Set("phDisplayOutputs"), {"GetDisplaysInfo", "Failed to Get hDisplayOutput"}},
    {"vklGetDisplayProperties", kIn, kAlways, {"GetAttachedDisplaysProperties", "Failed to Get Display Properties"}},
    {"vklGetPowerOptimizationCaps",
     kIn,
     kAlways,
     {"GetAttachedDisplaysDetails", "Failed to Get Power Optimization Caps for Display: ", true}},
    {"vklGetPowerOptimizationSetting",
     "GetSetPowerOptimizationSetting",
     kAlways,
     {"GetSetPowerOptimizationSetting", "Failed to Get Power Optimization Setting for Display: ", true}},
    {"vklSetPowerOptimizationSetting",
     "GetSetPowerOptimizationSetting",
     kAlways,
     {"GetSetPowerOptimizationSetting", "Failed to Set Power Optimization Setting for Display: ", true}},
    {"vklGetPowerOptimizationSetting", "GetSetDpst", kAlways, {"GetSetDpst", "Failed to Get DPST for display: ", true}},
    {"vklSetPowerOptimizationSetting", "GetSetDpst", kAlways, {"GetSetDpst", "Failed to Set DPST for display: ", true}},
    {"vklGetLACEConfig", kIn, U32At(kLaceGet, 4), {"GetSetLace", "Failed to get Lace config for display: ", true}},
    {"vklGetLACEConfig",
     kIn,
     U32At(kLaceGet, 1),
     {"GetSetLace", "Failed to get current Lace values for display: ", true}},
    {"vklSetLACEConfig", kIn, kAlways, {"GetSetLace", "Failed to Set Lace Config"}},
    {"vklGetSupportedScalingCapability",
     kIn,
     kAlways,
     {"GetSupportedScalingCapability", "Failed to get Scaling Capabilities for display: ", true}},
    {"vklGetCurrentScaling", kIn, kAlways, {"GetCurrentScaling", "Failed to get Current Scaling for display: ", true}},
    {"vklSetCurrentScaling", kIn, kAlways, {"SetCurrentScaling", "Failed to Set Current Scaling for display: ", true}},
    {"vklGetSetWireFormat",
     "GetOverrideOutputFormat",
     U32At(kWireOperation, 0),
     {"GetOverrideOutputFormat", "Failed: GetOverrideOutputFormat: vklGetSetWireFormat: ", true}},
    {"vklGetSetWireFormat",
     "SetOverrideOutputFormat",
     U32At(kWireOperation, 0),
     {"SetOverrideOutputFormat", "Failed: SetOverrideOutputFormat: vklGetSetWireFormat: Get", true}},
    {"vklGetSetWireFormat",
     "SetOverrideOutputFormat",
     U32AtOrShort(kWireOperation, 1),
     {"SetOverrideOutputFormat", "Failed: SetOverrideOutputFormat: vklGetSetWireFormat: Set", true}},
    {"vklGetSetWireFormat",
     "ResetOverrideOutputFormat",
     U32At(kWireOperation, 2),
     {"ResetOverrideOutputFormat", "Failed: SetOverrideOutputFormat: vklGetSetWireFormat: ", true}},
    {"vklGetSupportedVideoProcessingCapabilities",
     kIn,
     U32At(kVideoDetailsCount, 0),
     {"GetSetVideoSettings", "Error when getting video caps"}},
    {"vklGetSupportedVideoProcessingCapabilities",
     kIn,
     U32At(kVideoDetailsCount, 1),
     {"GetVideoStructures", "Error when getting video caps"},
     {kFeatureOperation, "Error while creating GetSet structure"}},
    {"vklGetSetVideoProcessingFeature", kIn, U8At(kVideoIsSet, 0), {kFeatureOperation, "Get error"}},
    {"vklGetSetVideoProcessingFeature", kIn, U8At(kVideoIsSet, 1), {kFeatureOperation, "Set error"}},
};

// Gives an id outside the table, such as 4, a text in parentheses instead of a null pointer, so
// the expected line can still be built and shows what was not found.
const char* FeatureOperation(std::uint32_t feature) {
    static const std::map<std::uint32_t, const char*> kOperations = {{0, "GetSetFilmModeDetection"},
                                                                     {1, "GetSetNoiseReduction"},
                                                                     {2, "GetSetSharpness"},
                                                                     {3, "GetSetAdaptiveContrastEnhancement"},
                                                                     {5, "GetSetStandardColorCorrection"},
                                                                     {6, "GetSetTotalColorCorrection"},
                                                                     {7, "GetSetSkinToneEnhancement"}};
    const auto found = kOperations.find(feature);
    return found != kOperations.end() ? found->second : "(no feature operation)";
}

// Returns a reference, so a call without records needs an empty one that outlives the function;
// that is why it is static.
const Sim::Bytes& Received(const Sim::JournalEntry& entry) {
    static const Sim::Bytes kEmpty;
    return entry.records.empty() ? kEmpty : entry.records.front().received;
}

// Tells whether a rule's condition fits a call, from the record as the caller sent it and not as
// it was answered.
bool Holds(const When& when, const Sim::JournalEntry& entry) {
    const Sim::Bytes& record = Received(entry);
    switch (when.kind) {
        case When::Always:
            return true;
        case When::RecordU32:
            // The size is tested first so that a shorter record is never read past its end: a
            // field at offset 8 needs 12 bytes.
            return record.size() >= when.offset + 4 && Sim::ReadU32(record, when.offset) == when.value;
        case When::RecordU32OrShort:
            // A record too short to show the field counts as a match here, so a rule of this kind
            // must come after, or exclude, those it could be confused with.
            return record.size() < when.offset + 4 || Sim::ReadU32(record, when.offset) == when.value;
        case When::RecordU8:
            // A one-byte field at offset 8 needs 9 bytes. A byte of 2 matches the value 1, because
            // both are nonzero.
            return record.size() > when.offset && (Sim::ReadU8(record, when.offset) != 0) == (when.value != 0);
        case When::ArgNull:
            return entry.Arg(when.arg).value == 0;
        case When::ArgSet:
            return entry.Arg(when.arg).value != 0;
    }
    return false;
}

// Walks one operation's calls in order, keeping what later lines need: each display's target
// id as its properties read answered, and the DPST reads of the details walk.
class Reader {
public:
    // Keeps references only: the step and the list of lines have to outlive the reader.
    Reader(const Step& step, std::vector<LogLine>& lines) : step_(step), lines_(lines) {}

    // The order of the parts matters. An open count query is settled first, so its lines come
    // before those of this call; then the answers later lines need are stored; the two early
    // returns keep some failures from the rule table; what is left and failed goes to Failure.
    void Read(const Sim::JournalEntry& entry) {
        const std::string_view function = entry.function;
        const bool failed = entry.result != 0;
        if (pending_.has_value()) {
            // The third argument of both enumeration calls is the handle array. The same function
            // with a real array means the caller had its memory; any other call, even another
            // count query, means it did not.
            if (function == pending_->function && entry.args.at(2).value != 0) {
                pending_.reset(); // the table or row was had: the handles are asked for
            } else {
                Flush();
            }
        }
        const bool enumeration = function == "vklEnumerateDevices" || function == "vklEnumerateDisplayOutputs";
        if (enumeration && !failed && entry.args.at(2).value == 0) {
            // Only a count above zero opens a query. Zero is answered by the notices further down
            // and is followed by no call for handles.
            if (const std::uint32_t count = Sim::ReadU32(entry.Record("pCount").answered, 0); count != 0) {
                pending_ = Enumeration{std::string(function), count};
            }
        }
        if (function == "vklGetDisplayProperties" && !failed) {
            // Stored under the display's handle, the first argument, so a later failure on the
            // same handle can name the target. A repeated read replaces the id.
            targetIds_[entry.args.at(0).value] =
                Sim::ReadU32(entry.records.at(0).answered, Records::DisplayProperties::DisplayTargetId);
        }
        if (function == "vklGetPowerOptimizationCaps" && !failed) {
            anyDetails_ = true;
            // A display with the DPST bit gets two settings reads from the details walk.
            bkltReads_ =
                (Sim::ReadU32(entry.records.at(0).answered, Records::PowerOptimizationCaps::SupportedFeatures) & 4) != 0
                    ? 2
                    : 0;
        } else if (function == "vklGetPowerOptimizationSetting" && bkltReads_ > 0) {
            // A read counts whether it failed or not, and the return below keeps it from the
            // table, whose rows for this function would give another operation's text. The third
            // read after the caps is judged by the table again.
            --bkltReads_;
            if (failed) {
                lines_.push_back(FailureLine("IsBkltOrOpstSupported", entry.result, "Failed to Get DPST Info"));
            }
            return;
        }
        if (function == "vklEnumerateDevices" && !failed && entry.Arg("phDevices").value == 0 &&
            Sim::ReadU32(entry.Record("pCount").answered, 0) == 0) {
            // The call succeeded, so its own result cannot be logged. The notice comes first, then
            // the outer operation's failure with the code for no adapter.
            lines_.push_back(NoticeLine("GetAdaptersHandles", "No Adapters found"));
            lines_.push_back(
                FailureLine("GetAdaptersInfo", VKL_RESULT_ERROR_NO_ADAPTER, "Failed to get display adapter handle"));
        }
        if (function == "vklEnumerateDisplayOutputs" && !failed && entry.Arg("phDisplayOutputs").value == 0 &&
            Sim::ReadU32(entry.Record("pCount").answered, 0) == 0) {
            // Unlike a machine without adapters, an adapter without displays is only a notice and
            // no failure follows.
            lines_.push_back(NoticeLine("GetDisplaysInfo", "No Displays found"));
        }
        // The first answer of 0x40000009 to the device properties read is retried with
        // version 0; only the retry's failure is logged.
        if (function == "vklGetDeviceProperties" && entry.result == VKL_RESULT_ERROR_UNSUPPORTED_VERSION &&
            Sim::ReadU8(Received(entry), Records::DeviceAdapterProperties::Version) != 0) {
            // The version is looked up in the record as received, because the answer may have
            // overwritten it. A refusal of version 0 does not come here and is logged by its rule.
            return;
        }
        // A successful call has given its lines, if it has any, by this point.
        if (failed) {
            Failure(entry);
        }
    }

    // What follows the calls: the refusal of an invalid power setting, once the details walk
    // found a display to try it on.
    void Finish() {
        // Comes first because a count query that was the step's last call has had no later entry
        // to settle it.
        Flush();
        if (step_.invalidPowerSetting && anyDetails_) {
            // No journal entry stands behind this line, so its code and its text are given here
            // and it comes after those of the calls.
            lines_.push_back(FailureLine("GetSetPowerOptimizationSetting", 0x48010000,
                                         "Invalid setting in request: " + std::to_string(step_.powerSetting)));
        }
    }

    // A count query answered with a count whose table or row could not be allocated: no
    // handle query follows it, and the allocation failure is logged in its place.
    void Flush() {
        // Makes the call harmless when nothing is open, so Read, Finish and the adapter loop can
        // use it without asking.
        if (!pending_.has_value()) {
            return;
        }
        const std::string count = std::to_string(pending_->count);
        if (pending_->function == "vklEnumerateDevices") {
            // A count of 3 followed by no call for handles gives "Failed to allocate the handle
            // tables for 3 adapters" and then the outer operation's line. For displays there is
            // just one line.
            lines_.push_back(FailureLine("GetAdaptersHandles", kOutOfMemory,
                                         "Failed to allocate the handle tables for " + count + " adapters"));
            lines_.push_back(FailureLine("GetAdaptersInfo", kOutOfMemory, "Failed to get display adapter handle"));
        } else {
            lines_.push_back(FailureLine("GetDisplaysInfo", kOutOfMemory,
                                         "Failed to allocate hDisplayOutput for " + count + " displays"));
        }
        // Closes the query so that a second Flush does not report the same count again.
        pending_.reset();
    }

private:
    // The count is kept since it goes into the message, and the function because it decides both
    // the message and which call may settle the query.
    struct Enumeration {
        std::string function;
        std::uint32_t count;
    };
    static constexpr std::uint32_t kOutOfMemory = 0x40000005;

    // Turns one failed call into its lines. For a vklGetSetWireFormat with operation field 1 in
    // SetOverrideOutputFormat, the row for GetOverrideOutputFormat drops out by its operation, the
    // next by its value 0, and the "Set" row gives the line.
    void Failure(const Sim::JournalEntry& entry) {
        for (const Rule& rule : kRules) {
            if (entry.function != rule.function || (rule.within != nullptr && step_.operation != rule.within) ||
                !Holds(rule.when, entry)) {
                continue;
            }
            Add(rule.line, entry);
            if (rule.then.description != nullptr) {
                Add(rule.then, entry);
            }
            // Ends at the first match; going on would add the lines of any later row that fits as
            // well.
            return;
        }
        // A failure without a rule is not dropped: it leaves a line naming the call and the
        // operation, which points to the row to add.
        lines_.push_back({"Error", "(no rule for a failed " + entry.function + " in " + step_.operation + ")"});
    }

    // Fills in what a rule leaves open, the feature's operation and the display's target id, and
    // takes the result code from the call, so both lines of a rule carry the same one.
    void Add(const Line& line, const Sim::JournalEntry& entry) {
        std::string operation = line.operation;
        // Compares the text and not the address, since operation is a std::string by now.
        if (operation == kFeatureOperation) {
            const bool caps = entry.function == "vklGetSupportedVideoProcessingCapabilities";
            // A caps call names its feature in the details record nested in the first one, a get
            // or set directly in its first record. Each layout has its own offset for the field.
            const Sim::Bytes& record = caps ? entry.Record("pFeatureCaps.FeatureDetails").received : Received(entry);
            operation = FeatureOperation(caps ? Sim::ReadU32(record, Records::VideoProcessingFeatureDetails::Feature)
                                              : Sim::ReadU32(record, Records::VideoProcessingFeatureGetSet::Feature));
        }
        std::string description = line.description;
        if (line.targetId) {
            // With target id 7 stored for the handle, the DPST row becomes "Failed to Get DPST for
            // display: 7". A handle whose properties were never read with success gets the text in
            // parentheses.
            const auto found = targetIds_.find(entry.args.at(0).value);
            description += found != targetIds_.end() ? std::to_string(found->second) : "(unknown display)";
        }
        lines_.push_back(FailureLine(operation, entry.result, description));
    }

    const Step& step_;
    std::vector<LogLine>& lines_;
    std::map<std::uint64_t, std::uint32_t> targetIds_;
    // Settings reads of the details walk still to come; zero sends the next one to the rules.
    int bkltReads_ = 0;
    // Set by the first successful caps read and not cleared; Finish uses it to tell that there was
    // a display to try the setting on.
    bool anyDetails_ = false;
    std::optional<Enumeration> pending_;
};

// Marks where the calls for the next adapter begin in a GetDisplaysInfo journal.
bool IsCountCall(const Sim::JournalEntry& entry) {
    return entry.function == "vklEnumerateDisplayOutputs" && entry.Arg("phDisplayOutputs").value == 0;
}

} // namespace

// The table is used for GetDisplaysInfo alone and must have the adapters in the order the
// operation went through them, since the calls are assigned to its entries by position.
std::vector<LogLine> ExpectedLines(const Step& step, const std::vector<Sim::JournalEntry>& journal,
                                   const std::vector<std::uintptr_t>& adapterTable) {
    std::vector<LogLine> lines;
    Reader reader(step, lines);
    // An empty journal is special for this operation only; for the others it simply yields no call
    // lines.
    if (step.operation == "GetAdaptersInfo" && journal.empty()) {
        // No context: GetAdaptersHandles asks nothing.
        lines.push_back(FailureLine("GetAdaptersHandles", 0x4000000D,
                                    "NULL pointer Exception. Failed to Get Vorkal Library Handle"));
        lines.push_back(FailureLine("GetAdaptersInfo", 0x4000000D, "Failed to get display adapter handle"));
        return lines;
    }
    if (step.operation != "GetDisplaysInfo") {
        for (const Sim::JournalEntry& entry : journal) {
            reader.Read(entry);
        }
        reader.Finish();
        return lines;
    }
    // Adapter by adapter: a null entry is a notice; every other one begins with its count call.
    std::size_t next = 0;
    for (std::size_t i = 0; i < adapterTable.size(); ++i) {
        // A null adapter reads no entry, so an allocation failure still open from the adapter
        // before it would otherwise be logged after the null notice.
        reader.Flush();
        if (adapterTable[i] == 0) {
            lines.push_back(NoticeLine("GetDisplaysInfo", "Adapter at index: " + std::to_string(i) + " is null."));
            continue;
        }
        // The table has an adapter left but the journal has no call for it. The line says which
        // one, and the walk ends as the later ones cannot be matched either.
        if (next >= journal.size()) {
            lines.push_back({"Error", "(adapter " + std::to_string(i) + " was not asked)"});
            break;
        }
        // The first entry is taken without a test because it is itself the count call; a loop that
        // tested first would stop at once. With count, handles, properties, count in the journal,
        // the first adapter takes three entries and the next begins at index 3.
        do {
            reader.Read(journal[next++]);
        } while (next < journal.size() && !IsCountCall(journal[next]));
    }
    // Settles the last adapter's query, which no further turn of the loop does. Finish is not
    // used, so this path adds no line about an invalid power setting.
    reader.Flush();
    return lines;
}

} // namespace Soak
