// Replaying a recording call by call: a recording (recorder/) lists under "calls", for each call
// it saw, keyed by the function, its handles and scalars and the request its records carry
// (CallKey, sim/Journal.h), the answers in call order: the
// result, and the bytes the answer changed in each record the journal copies (by the record's
// path, as offsets and bytes). The n-th call of that key is answered as the n-th recorded one,
// the last answer repeating past the end; a key the recording does not name is answered from
// the rest of the scenario as always.
//
// vklInit, vklClose and vklSetRuntimePath keep their own handlers, which follow the open
// contexts: a recorded failure is answered, a recorded success runs the handler.
#include <optional>
#include <string_view>

#include "sim/Core.h"
#include "sim/Journal.h"
#include "sim/ScenarioReader.h"

namespace VorkalSim {
namespace {

constexpr std::size_t kMaxReplayChange = std::size_t{1} << 20; // past any record the journal copies

std::vector<std::uint8_t> HexBytes(const Node& node) {
    const std::string text = node.Text();
    if (text.size() % 2 != 0 || text.size() > 2 * kMaxReplayChange) {
        node.Fail("a hex text of whole bytes, at most " + std::to_string(kMaxReplayChange) + " of them");
    }
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int value = 0;
        for (std::size_t k = i; k < i + 2; ++k) {
            const char c = text[k];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) {
                node.Fail("a hex text of whole bytes");
            }
            value = value * 16 + digit;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

Model::ReplayAnswer ReadAnswer(const Node& node) {
    node.ExpectObject({"result", "changes", "times"});
    Model::ReplayAnswer answer;
    if (node.Has("result")) {
        answer.result = node["result"].U32();
    }
    if (node.Has("times")) {
        answer.times = node["times"].U32();
        if (answer.times == 0) {
            node["times"].Fail("a count of at least 1");
        }
    }
    if (node.Has("changes")) {
        const Node changes = node["changes"];
        if (!changes.Json().is_object()) {
            changes.Fail("an object of record paths and their changed bytes");
        }
        for (const auto& [path, value] : changes.Json().items()) {
            Model::ReplayChanges& record = answer.changes.emplace_back();
            record.path = path;
            for (const Node& change : changes[path].Elements()) {
                const std::vector<Node> pair = change.Elements();
                if (pair.size() != 2) {
                    change.Fail("[offset, \"hex bytes\"]");
                }
                const auto offset =
                    static_cast<std::size_t>(pair[0].Unsigned(kMaxReplayChange, "an offset in the record"));
                record.bytes.push_back({offset, HexBytes(pair[1])});
            }
        }
    }
    return answer;
}

const Keys<Model::Scenario>::Registration kCalls("calls", [](const Node& node, Model::Scenario& scenario) {
    if (!node.Json().is_object()) {
        node.Fail("an object of calls and their answers in call order");
    }
    for (const auto& [key, value] : node.Json().items()) {
        const Node answers = node[key];
        const std::string_view function = std::string_view(key).substr(0, key.find('('));
        if (!IsVendorFunction(function)) {
            answers.Fail("a call of the vendor interface as key, its function first");
        }
        Model::ReplaySequence& sequence = scenario.calls[key];
        for (const Node& answer : answers.Elements()) {
            sequence.answers.push_back(ReadAnswer(answer));
        }
        if (sequence.answers.empty()) {
            answers.Fail("at least one answer");
        }
    }
});

// The answer of this call of the sequence: the n-th, the last one past the end.
const Model::ReplayAnswer& NextAnswer(Model::ReplaySequence& sequence) {
    std::size_t call = sequence.calls++;
    for (const Model::ReplayAnswer& answer : sequence.answers) {
        if (call < answer.times) {
            return answer;
        }
        call -= answer.times;
    }
    return sequence.answers.back();
}

} // namespace

std::optional<Result> Replay(const Call& call, const char* argNames, const FunctionProfile* profile) {
    auto& calls = TheState().scenario.calls;
    PendingEntry pending(call, argNames, profile);
    const auto found = calls.find(CallKey(pending.Entry()));
    if (found == calls.end()) {
        return std::nullopt;
    }
    const Model::ReplayAnswer& answer = NextAnswer(found->second);
    if (answer.result == kSuccess && IsLoaderFunction(call.function)) {
        return std::nullopt;
    }
    for (const Model::ReplayChanges& record : answer.changes) {
        for (const Region& region : pending.Regions()) {
            if (region.path != record.path) {
                continue;
            }
            auto* bytes = const_cast<std::uint8_t*>(region.address);
            for (const auto& [offset, value] : record.bytes) {
                // Never past what the caller handed in, should this call's record be shorter.
                for (std::size_t i = 0; i < value.size() && offset + i < region.length; ++i) {
                    bytes[offset + i] = value[i];
                }
            }
            break;
        }
    }
    return answer.result;
}

} // namespace VorkalSim
