// How the tool reports a failure, and the one exit-status table.
#include "tools/Commands.h"

#include <algorithm>
#include <cstdio>

#include "platform/Platform.h"
#include "tools/LibraryOutput.h"
#include "tools/ResultNames.h"

namespace Vorkalctl {

// The numbers are typed in, not derived from kExitUsage or kExitLibraryFailure, so a changed
// constant needs a changed row here.
const char kExitStatusTable[] = R"(Exit status:
  0  success
  1  the library or the vendor library reported a failure, including a set that failed on
     any display it tried and a read that logged a failure (a listing that skipped a
     display, a report row "query failed"), after showing what it could read; a set the
     machine did not take (read back as before, not as asked); or the machine cannot do
     what was asked (an adapter without attached displays, a feature no attached display
     supports)
  2  usage: an unknown command or option; a malformed or unsupported value, an adapter or a
     display that is not there among them; a scenario or recording that is missing,
     unreadable or invalid; an output file that cannot be written; a simulated or recording
     VorkalLib that cannot be found
A failure is told on standard error as "vorkalctl: ..."; with --json standard output carries
{"Error": {...}} with the same facts.)";

// Joins the parts that are set, as in "adapter 0, display 4352, feature fbc". Presence is tested,
// not value, so adapter 0 is named. With nothing set the result is empty, and callers test for
// that before they put ": " after it.
std::string Subject::Text() const {
    std::string text;
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (adapter) {
        add("adapter " + std::to_string(*adapter));
    }
    if (display) {
        add("display " + std::to_string(*display));
    }
    if (!feature.empty()) {
        add("feature " + feature);
    }
    return text;
}

// Goes through the list overload, so one failure is worded just like several.
Failure Failure::Logged(const Subject& subject, VorkalApi::LoggedFailure logged) {
    return Logged(subject, std::vector<VorkalApi::LoggedFailure>{std::move(logged)});
}

// Folds the logged failures into one message, "subject: first; second", and leaves the status at
// its default. An empty list gives the introduction alone and no logged details.
Failure Failure::Logged(const Subject& subject, const std::vector<VorkalApi::LoggedFailure>& logged) {
    Failure failure;
    failure.subject = subject;
    std::vector<std::string> told;
    for (const VorkalApi::LoggedFailure& one : logged) {
        std::string text = Platform::Utf16ToUtf8(one.Operation) + " failed with " +
                           VorkalApi::DescribeResult(one.Code) + ": " + Platform::Utf16ToUtf8(one.Description);
        // The display it concerns, where neither the introduction nor the message ends with it.
        if (one.TargetId && one.TargetId != subject.display) {
            const std::string id = std::to_string(*one.TargetId);
            // The size is compared first because the subtraction would wrap for a text shorter
            // than the id. A message that already ends in "4352" gets no second mention of display
            // 4352.
            if (text.size() < id.size() || text.compare(text.size() - id.size(), id.size(), id) != 0) {
                text += " (display " + id + ")";
            }
        }
        // Compared after the display was added, so the same error on two displays stays two
        // entries if the suffix tells them apart, while an exact repeat is told once.
        if (std::find(told.begin(), told.end(), text) == told.end()) {
            told.push_back(std::move(text));
        }
        // Outside the duplicate test, so a display is recorded even when its text was dropped as a
        // repeat.
        if (one.TargetId) {
            failure.displays.push_back(*one.TargetId);
        }
    }
    const std::string introduction = subject.Text();
    failure.text = introduction.empty() ? "" : introduction + ": ";
    for (std::size_t i = 0; i < told.size(); ++i) {
        failure.text += (i == 0 ? "" : "; ") + told[i];
    }
    // The text tells them all, but the single result code, operation and message in the JSON come
    // from the last one.
    if (!logged.empty()) {
        failure.logged = logged.back();
    }
    return failure;
}

// Merges the logged displays with the subject's own. Sorting comes first because unique drops only
// neighbouring repeats: 4353, 4352, 4353 with subject 4352 gives 4352, 4353.
std::vector<std::uint32_t> Failure::Displays() const {
    std::vector<std::uint32_t> all = displays;
    if (subject.display) {
        all.push_back(*subject.display);
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

// Writes the same keys in the same order for every failure, with null for what is not known, so a
// reader need not test whether a key exists.
nlohmann::ordered_json Failure::ToJson() const {
    using Json = nlohmann::ordered_json;
    const auto optional = [](const auto& value) { return value ? Json(*value) : Json(nullptr); };
    Json error = Json::object();
    error["ExitStatus"] = status;
    error["Text"] = text;
    if (logged) {
        // A code without a name has a null pointer here, which must become a JSON null and not be
        // read as a string.
        const char* name = VorkalApi::ResultCodeName(logged->Code);
        error["ResultCode"] = logged->Code;
        error["ResultName"] = name != nullptr ? Json(name) : Json(nullptr);
        error["Operation"] = Platform::Utf16ToUtf8(logged->Operation);
        error["Message"] = Platform::Utf16ToUtf8(logged->Description);
    } else {
        // Keep this list in step with the keys set in the branch above.
        for (const char* key : {"ResultCode", "ResultName", "Operation", "Message"}) {
            error[key] = nullptr;
        }
    }
    error["Adapter"] = optional(subject.adapter);
    error["Display"] = optional(subject.display);
    error["Displays"] = Displays();
    error["Feature"] = subject.feature.empty() ? Json(nullptr) : Json(subject.feature);
    return error;
}

// Only the given text is escaped, before the colour goes on; the newline comes last, outside both.
void Warn(const std::string& text) {
    const std::string line = InYellow("vorkalctl: warning: " + EscapeControls(text), MessageColor()) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// The base is initialised first and copies the text, so moving the failure into the member
// afterwards is sound.
CommandError::CommandError(Failure failure) : std::runtime_error(failure.text), failure_(std::move(failure)) {}

namespace {

// Builds the whole failure in one expression, as the base initialiser of UsageError needs it.
Failure UsageFailure(const std::string& message, Subject subject) {
    Failure failure;
    failure.status = kExitUsage;
    failure.text = message;
    failure.subject = std::move(subject);
    return failure;
}

} // namespace

UsageError::UsageError(const std::string& message, Subject subject)
    : CommandError(UsageFailure(message, std::move(subject))) {}

// Also false for an adapter that has no entry in the display list.
bool Session::HasAttachedDisplay(std::uint32_t adapterIndex) const {
    for (const VorkalApi::GfxDisplay& display : displays) {
        if (display.AdapterIndex == adapterIndex && display.IsDisplayAttached) {
            return true;
        }
    }
    return false;
}

// Returns only if the call gave true and logged nothing; otherwise throws a CommandError. An
// exception is judged first, then logged failures, then the returned value.
void Session::Require(std::string_view operation, const std::function<bool()>& call,
                      const std::function<std::string()>& silentReason) {
    VorkalApi::Diagnostics::ClearLastFailure();
    bool succeeded = false;
    // Declared before the try, so it exists while the call runs and can still be read after it.
    const VorkalApi::FailureCollection collection;
    try {
        succeeded = call();
    } catch (const std::exception& e) {
        // An operation's own exception (an inverted vendor range) ends the command as its failure.
        const std::string introduction = subject.Text();
        Failure failure;
        failure.subject = subject;
        failure.text = (introduction.empty() ? "" : introduction + ": ") + std::string(operation) + ": " + e.what();
        throw CommandError(std::move(failure));
    }
    // Comes before the test of the result: a call that returns true but logged a failure still
    // fails.
    if (const std::vector<VorkalApi::LoggedFailure> logged = collection.Failures(); !logged.empty()) {
        throw CommandError(Failure::Logged(subject, logged));
    }
    if (succeeded) {
        return;
    }
    Failure failure;
    failure.subject = subject;
    // A missing display explains the failure better than the caller's reason, so it goes first.
    if (subject.adapter && !HasAttachedDisplay(*subject.adapter)) {
        failure.text = "adapter " + std::to_string(*subject.adapter) + " has no attached display";
    } else if (silentReason) {
        failure.text = silentReason();
    }
    // Reached with no reason function, or with one that returned an empty string.
    if (failure.text.empty()) {
        const std::string introduction = subject.Text();
        failure.text = (introduction.empty() ? "" : introduction + ": ") + std::string(operation) +
                       " failed without a reason logged";
    }
    throw CommandError(std::move(failure));
}

} // namespace Vorkalctl
