// libFuzzer target: each input is a scenario text for the simulated VorkalLib's reader. Whatever
// it holds, the reader accepts it or refuses it with a message that starts with the origin and
// stays short: the place and a short extract, never a dump of the value. A crash, a sanitizer
// report or a message that breaks that ends the run with the input saved.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Fuzz::Simulator& simulator = Fuzz::TheSimulator();
    const Fuzz::ResetAtEnd reset;
    const std::string text(reinterpret_cast<const char*>(data), size); // terminated by the copy
    if (simulator.loadScenario(text.c_str(), "fuzz") == 0) {
        return 0;
    }
    const std::string message = simulator.lastError();
    // A JSON pointer names the place; it may be as long as the keys the input spells, but the
    // rest of the message is bounded.
    if (message.rfind("fuzz: ", 0) != 0 || message.size() > 2 * size + 512) {
        std::fprintf(stderr, "a refusal that breaks the rule (%zu bytes): %.300s\n", message.size(), message.c_str());
        std::abort();
    }
    return 0;
}
