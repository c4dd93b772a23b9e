// libFuzzer target: each input is a recording (a scenario) replayed by the simulated VorkalLib
// under one host session, as a developer replays a machine: the reader takes it or refuses it,
// and a recording it takes answers every operation without breaking a rule of HostSession. The
// session's requests are drawn from a hash of the input, so the same input is the same run.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "Harness.h"

namespace {

// The session target's chaos draws keep every count at or below this; a recording may answer
// any count, and one of billions sends the library into a table of gigabytes (which it
// allocates and fills, as a vendor's count asks) and billions of calls: no run of a fuzzer.
constexpr std::uint32_t kMaxRecordedCount = 4096;

std::uint32_t ByteOfHex(const std::string& hex, std::size_t at) {
    return static_cast<std::uint32_t>(std::stoul(hex.substr(at, 2), nullptr, 16));
}

// Whether a recorded answer sets a count ("pCount": [[offset, "hex bytes"], ...], little
// endian) above kMaxRecordedCount. Anything unexpected is left to the reader, which refuses it.
bool RecordsAHugeCount(const std::string& text) {
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object() || !document.contains("calls") || !document["calls"].is_object()) {
        return false;
    }
    try {
        for (const auto& [call, answers] : document["calls"].items()) {
            for (const nlohmann::json& answer : answers) {
                const auto changes = answer.find("changes");
                if (changes == answer.end() || !changes->contains("pCount")) {
                    continue;
                }
                for (const nlohmann::json& change : (*changes)["pCount"]) {
                    const std::string hex = change.at(1).get<std::string>();
                    std::uint32_t count = 0;
                    for (std::size_t byte = 0; byte < 4 && 2 * byte + 1 < hex.size(); ++byte) {
                        count |= ByteOfHex(hex, 2 * byte) << (8 * byte);
                    }
                    if (count > kMaxRecordedCount) {
                        return true;
                    }
                }
            }
        }
    } catch (const std::exception&) {
        return false;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Fuzz::Simulator& simulator = Fuzz::TheSimulator();
    const Fuzz::ResetAtEnd reset;
    simulator.setFastMode(1);
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (RecordsAHugeCount(text)) {
        return -1; // not added to the corpus
    }
    if (simulator.loadScenario(text.c_str(), "fuzz") != 0) {
        return 0;
    }
    std::uint64_t seed = 14695981039346656037ull; // FNV-1a
    for (std::size_t i = 0; i < size; ++i) {
        seed = (seed ^ data[i]) * 1099511628211ull;
    }
    Fuzz::RunSession(seed, 16);
    return 0;
}
