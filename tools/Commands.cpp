// Registration of subcommands and the options shared by the command files.
#include "tools/Commands.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <system_error>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace Vorkalctl {

namespace {

// Built on first use, so a Registrar of any file may run before or after this file's statics.
std::vector<RegisterFunction>& Registered() {
    static std::vector<RegisterFunction> functions;
    return functions;
}

// The --adapter and --display options that AddAdapterOption and AddDisplayTargetOptions added.
std::vector<CLI::Option*>& DefaultedAdapterOptions() {
    // The pointers are borrowed: each option belongs to the CLI::App it was added to, so entries
    // are good only while that app lives. DefaultTarget matches by pointer against this list, so
    // an --adapter option that a command adds directly, without AddAdapterOption, gets no default.
    static std::vector<CLI::Option*> options;
    return options;
}
std::vector<CLI::Option*>& DefaultedDisplayOptions() {
    static std::vector<CLI::Option*> options;
    return options;
}

// Declared ahead because DefaultTarget needs it before its definition; the later unnamed namespace
// in this source is the same one, so both name a single function.
std::string AdapterList(const std::vector<VorkalApi::GfxAdapter>& adapters);

} // namespace

// Tries three sources in turn and stops at the first that answers. A path from the variable is
// returned without looking whether the file exists, so that a wrong one is told by
// CheckModuleForTool instead of being passed over for another module.
std::u16string ModuleForTool(const char* variable, std::string_view besideTool, std::string_view built) {
    const std::optional<std::u16string> given = Platform::GetEnvironmentValue(variable);
    // A variable that is set but empty counts as not set.
    if (given && !given->empty()) {
        return *given;
    }
    const std::filesystem::path tool(Platform::ExecutableFilePath());
    if (!tool.empty()) {
        std::error_code error;
        // The relative path is resolved by text alone: a tool at /opt/v/bin/vorkalctl with
        // "../lib/x.so" gives /opt/v/lib/x.so. Links in the path are not followed here.
        const std::filesystem::path installed =
            (tool.parent_path() / std::filesystem::path(Platform::Utf8ToUtf16(besideTool))).lexically_normal();
        // The overload with an error code does not throw, so a missing or unreadable place simply
        // leads on to the built path.
        if (std::filesystem::is_regular_file(installed, error)) {
            return installed.u16string();
        }
    }
    return Platform::Utf8ToUtf16(built);
}

// Finds out by really loading the module and releasing it at once; nothing stays held for the
// caller. Only the system loader can tell whether the file's own dependencies are met as well.
void CheckModuleForTool(const std::string& what, const std::u16string& path, const char* variable) {
    std::string reason;
    const Platform::ModuleHandle module = Platform::LoadLibrary(path.c_str(), 0, &reason);
    if (module != nullptr) {
        Platform::FreeLibrary(module);
        return;
    }
    // Converted to UTF-8 so that it can be searched for in the loader's reason: the path is put in
    // front only when the reason lacks it, and the message never names it twice for that cause.
    const std::string tried = Platform::Utf16ToUtf8(path);
    // dlerror's text names the file itself.
    const std::string why = reason.find(tried) != std::string::npos ? reason : tried + ": " + reason;
    // Read again only to word the advice: a variable that is set is named as the source of the
    // path, otherwise the user is told which variable to set.
    const std::optional<std::u16string> given = Platform::GetEnvironmentValue(variable);
    throw UsageError(what + " cannot be loaded from " + why +
                     (given && !given->empty() ? std::string(" (named by ") + variable + ")"
                                               : std::string(" (set ") + variable + " to name its file)"));
}

std::u16string DefaultVendorLibraryName() {
    return Platform::LibraryFileName(u"VorkalLib");
}

std::string VendorLibraryProblem() {
    // A recorded load failure is told first. The check for the entry further down makes sense only
    // for a library that did load.
    if (const std::optional<VorkalApi::VendorLoadFailure> load = VorkalApi::Diagnostics::LastLoadFailure()) {
        const std::string tried = Platform::Utf16ToUtf8(load->TriedPath);
        const std::string reason = Platform::Utf16ToUtf8(load->Reason);
        // dlerror's text names the file itself.
        return tried.empty() || reason.find(tried) != std::string::npos ? reason : tried + ": " + reason;
    }
    // Covers a file that loaded but is not the expected library. HasEntry is asked only when a
    // source is recorded, so a library nobody has tried to load yet gives the empty answer, not a
    // complaint about vklInit.
    const VorkalApi::VendorLibraryInfo loaded = VorkalApi::Diagnostics::VendorLibrary();
    if (loaded.Source != VorkalApi::VendorLibrarySource::NotLoaded && !VorkalApi::Diagnostics::HasEntry(u"vklInit")) {
        return Platform::Utf16ToUtf8(loaded.RequestedPath) + ": loaded, but it has no entry vklInit";
    }
    return {};
}

// Only a reference is kept, so the app must outlive this object. The callbacks set in Add capture
// this object's address as well, so it must stay in place until parsing is done.
Commands::Commands(CLI::App& app) : app_(app) {}

namespace {

// A subcommand of `parent` (of `app` when null). The parser hands down its parent's heading,
// which lists the tool's commands by group (Commands::InGroup); a command's own subcommands
// are listed under the parser's usual one.
CLI::App* AddSubcommand(CLI::App& app, CLI::App* parent, const std::string& name, const std::string& description) {
    if (parent == nullptr) {
        return app.add_subcommand(name, description);
    }
    CLI::App* command = parent->add_subcommand(name, description);
    command->group("Subcommands");
    return command;
}

} // namespace

CLI::App* Commands::Add(const std::string& name, const std::string& description, Action action, CLI::App* parent) {
    CLI::App* command = AddSubcommand(app_, parent, name, description);
    // The callback keeps this address, so the action is moved into actions_ first and never taken
    // out again.
    const Action* stored = &actions_.emplace_back(std::move(action));
    // Runs when parsing has finished with this command chosen; the action itself runs later,
    // once main has opened the session.
    command->callback([this, stored, command] {
        // Both members are set together: chosen_ is what main runs, while chosenCommand_ is the
        // key by which the other Chosen methods look up what was registered for the command.
        chosen_ = stored;
        chosenCommand_ = command;
    });
    return command;
}

Subject Commands::ChosenSubject() const {
    Subject subject;
    if (chosenCommand_ == nullptr) {
        return subject;
    }
    // Gives nothing both when the command has no such option and when the option was left out.
    // After DefaultTarget has filled an option its count is no longer zero, so a later call would
    // report the default too.
    const auto given = [this](const char* name) -> std::optional<std::uint32_t> {
        const CLI::Option* option = chosenCommand_->get_option_no_throw(name);
        if (option == nullptr || option->count() == 0) {
            return std::nullopt;
        }
        return option->as<std::uint32_t>();
    };
    subject.adapter = given("--adapter");
    subject.display = given("--display");
    return subject;
}

void Commands::RunsWithoutLibrary(CLI::App* command) {
    withoutLibrary_.push_back(command);
}

void Commands::PreparesLoad(CLI::App* command, LoadPreparation prepare) {
    preparations_.emplace_back(command, std::move(prepare));
}

std::u16string Commands::PrepareChosenLoad(const std::u16string& vendorPath) const {
    // The first preparation registered for the command decides and any later one for the same
    // command is not run.
    for (const auto& [command, prepare] : preparations_) {
        if (command == chosenCommand_) {
            return prepare(vendorPath);
        }
    }
    return vendorPath;
}

bool Commands::ChosenRunsWithoutLibrary() const {
    return std::find(withoutLibrary_.begin(), withoutLibrary_.end(), chosenCommand_) != withoutLibrary_.end();
}

void Commands::RunsWithoutAdapters(CLI::App* command) {
    withoutAdapters_.push_back(command);
}

bool Commands::ChosenRunsWithoutAdapters() const {
    return std::find(withoutAdapters_.begin(), withoutAdapters_.end(), chosenCommand_) != withoutAdapters_.end();
}

void Commands::ReportsAsItGoes(CLI::App* command) {
    asItGoes_.push_back(command);
}

bool Commands::ReportsAsItGoes(const CLI::App* command) const {
    // The null check lets ChosenReportsAsItGoes pass chosenCommand_ straight on, even when the
    // command line chose nothing.
    return command != nullptr && std::find(asItGoes_.begin(), asItGoes_.end(), command) != asItGoes_.end();
}

bool Commands::ChosenReportsAsItGoes() const {
    return ReportsAsItGoes(chosenCommand_);
}

// Settles the adapter before the display, because the display's default is looked up among the
// displays of the adapter just settled. It needs the session's adapter and display lists filled,
// and changes nothing for an option the user gave.
void Commands::DefaultTarget(Session& session) const {
    if (chosenCommand_ == nullptr) {
        return;
    }
    // The chosen command's option of that name when it is one of `options` and left out.
    const auto defaulted = [this](const char* name, const std::vector<CLI::Option*>& options) -> CLI::Option* {
        // For a command without the option the lookup yields null, which the list never holds, so
        // the search fails and no option is returned.
        const auto found = std::find(options.begin(), options.end(), chosenCommand_->get_option_no_throw(name));
        return found != options.end() && (*found)->count() == 0 ? *found : nullptr;
    };
    const auto take = [](CLI::Option* option, std::uint32_t value) {
        // Hands the number to the option as if it had been typed. run_callback then converts it
        // and writes it into the variable bound by add_option, which is where the action reads it;
        // add_result alone would leave that variable at its old value.
        option->add_result(std::to_string(value));
        option->run_callback();
    };
    if (CLI::Option* adapterOption = defaulted("--adapter", DefaultedAdapterOptions())) {
        std::vector<VorkalApi::GfxAdapter> graphics;
        // Adapters that are not graphics devices are dropped before counting, so one graphics
        // adapter beside another kind of device still counts as the only one.
        std::copy_if(session.adapters.begin(), session.adapters.end(), std::back_inserter(graphics),
                     [](const VorkalApi::GfxAdapter& adapter) { return adapter.IsGraphicsDevice; });
        // Of several, the only one a display feature can act on.
        std::vector<VorkalApi::GfxAdapter> withDisplays;
        std::copy_if(graphics.begin(), graphics.end(), std::back_inserter(withDisplays),
                     [&session](const VorkalApi::GfxAdapter& adapter) {
                         return session.HasAttachedDisplay(adapter.AdapterIndex);
                     });
        // A single graphics adapter is taken even without a display. With graphics adapters 0, 1
        // and 2 and displays on 2 alone, withDisplays holds one entry and 2 is taken; with
        // displays on 0 and 2, candidates stays at all three and the request is refused. Both
        // branches are lvalues of one type, so the reference binds without a copy.
        const std::vector<VorkalApi::GfxAdapter>& candidates =
            graphics.size() != 1 && withDisplays.size() == 1 ? withDisplays : graphics;
        if (candidates.size() != 1) {
            throw UsageError("--adapter is required: the machine has " +
                             (graphics.empty() ? "no graphics adapter"
                                               : "the graphics " + AdapterList(graphics) +
                                                     (withDisplays.empty() ? ", none with attached displays"
                                                                           : ", " + AdapterList(withDisplays) +
                                                                                 " with attached displays")) +
                             " (see vorkalctl adapters)");
        }
        take(adapterOption, candidates.front().AdapterIndex);
        // The subject is updated along with the option, since CheckSubject and the failure texts
        // read the subject and not the option.
        session.subject.adapter = candidates.front().AdapterIndex;
    }
    CLI::Option* displayOption = defaulted("--display", DefaultedDisplayOptions());
    // Ends here when the command takes no defaulted --display, when the user gave one, or when no
    // adapter is known whose displays could be counted.
    if (displayOption == nullptr || !session.subject.adapter) {
        return;
    }
    const std::uint32_t adapterIndex = *session.subject.adapter;
    std::vector<std::uint32_t> attached;
    for (const VorkalApi::GfxDisplay& display : session.displays) {
        // TargetIds are gathered for this adapter only, so displays on other adapters never make
        // the choice ambiguous.
        if (display.AdapterIndex == adapterIndex && display.IsDisplayAttached) {
            attached.push_back(display.TargetId);
        }
    }
    if (attached.size() != 1) {
        std::string listed;
        for (std::size_t i = 0; i < attached.size(); ++i) {
            // Puts " and " before the last entry and commas before the others: three ids come out
            // as "4352, 4353 and 4354".
            listed += (i == 0 ? "" : i + 1 == attached.size() ? " and " : ", ") + std::to_string(attached[i]);
        }
        throw UsageError("--display is required: adapter " + std::to_string(adapterIndex) + " has " +
                             (attached.empty() ? std::string("no attached display") : "the displays " + listed) +
                             " (see vorkalctl displays)",
                         session.subject);
    }
    take(displayOption, attached.front());
    session.subject.display = attached.front();
}

const char* GroupHeading(CommandGroup group) {
    switch (group) {
        case CommandGroup::Inventory:
            return "Inventory";
        case CommandGroup::Features:
            return "Features";
        case CommandGroup::Profiles:
            return "Profiles";
        case CommandGroup::Machine:
            return "Machine";
    }
    // Reached only by a value that is none of the enumerators. The switch has no default, which
    // lets compilers that check switches warn when a new group is added without a heading.
    return "";
}

void Commands::InGroup(CLI::App* command, CommandGroup group) {
    command->group(GroupHeading(group));
}

CLI::App* Commands::AddGroup(const std::string& name, const std::string& description, CLI::App* parent) {
    CLI::App* group = AddSubcommand(app_, parent, name, description);
    // With one argument CLI11 takes the number as both minimum and maximum, so exactly one
    // subcommand must follow the group's name.
    group->require_subcommand(1);
    return group;
}

CLI::Option* AddAdapterOption(CLI::App* command, std::uint32_t& adapterIndex) {
    // The option writes into adapterIndex during parsing and again in DefaultTarget, so the
    // variable must live until the action has run; the command files do this with a shared target
    // that the action captures. It is not marked required, because the parser would then refuse
    // the command line before the session could supply a default.
    CLI::Option* option = command->add_option(
        "--adapter", adapterIndex,
        "AdapterIndex of the adapter, as `vorkalctl adapters` lists it (default: the machine's only graphics "
        "adapter, else the only one with attached displays)");
    DefaultedAdapterOptions().push_back(option);
    return option;
}

void AddDisplayTargetOptions(CLI::App* command, DisplayTarget& target) {
    AddAdapterOption(command, target.adapterIndex);
    DefaultedDisplayOptions().push_back(command->add_option(
        "--display", target.targetId,
        "TargetId of the display, as `vorkalctl displays` lists it (default: the adapter's only attached display)"));
}

namespace {

// "adapter 0", "adapters 0 and 1", "adapters 0, 1 and 2".
std::string AdapterList(const std::vector<VorkalApi::GfxAdapter>& adapters) {
    // Callers word the case of no adapters themselves: DefaultTarget tests for an empty list
    // before it comes here.
    std::string text = adapters.size() == 1 ? "adapter " : "adapters ";
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        if (i > 0) {
            text += i + 1 == adapters.size() ? " and " : ", ";
        }
        text += std::to_string(adapters[i].AdapterIndex);
    }
    return text;
}

} // namespace

void CheckSubject(const Session& session) {
    const Subject& subject = session.subject;
    // A display is only meaningful together with its adapter, so without an adapter there is
    // nothing to check.
    if (!subject.adapter) {
        return;
    }
    const std::uint32_t adapterIndex = *subject.adapter;
    // Searches every adapter of the session, not only graphics devices: a user may name one that
    // DefaultTarget would never pick.
    const bool adapterKnown = std::any_of(
        session.adapters.begin(), session.adapters.end(),
        [adapterIndex](const VorkalApi::GfxAdapter& adapter) { return adapter.AdapterIndex == adapterIndex; });
    if (!adapterKnown) {
        throw UsageError("adapter " + std::to_string(adapterIndex) + " is out of range: the machine has " +
                             AdapterList(session.adapters),
                         subject);
    }
    // Adapter and TargetId must match in the same row, so a TargetId that exists only on another
    // adapter is refused.
    if (subject.display &&
        std::none_of(session.displays.begin(), session.displays.end(), [&](const VorkalApi::GfxDisplay& display) {
            return display.AdapterIndex == adapterIndex && display.TargetId == *subject.display;
        })) {
        throw UsageError("adapter " + std::to_string(adapterIndex) + " has no attached display " +
                             std::to_string(*subject.display) + " (see vorkalctl displays)",
                         subject);
    }
}

Registrar::Registrar(RegisterFunction registerCommands) {
    // Runs while static objects are being constructed, before main, so it only records the
    // function; no Commands object exists yet to call it with.
    Registered().push_back(registerCommands);
}

const std::vector<RegisterFunction>& RegisteredCommandFiles() {
    return Registered();
}

} // namespace Vorkalctl

namespace Vorkalctl {

namespace {

// A name as SameName compares it: lower case, without hyphens and underscores.
std::string Normalized(std::string_view text) {
    std::string normal;
    normal.reserve(text.size());
    for (const char c : text) {
        if (c != '-' && c != '_') {
            // The cast matters: std::tolower is undefined for a negative char, which bytes outside
            // ASCII can be.
            normal += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return normal;
}

// Insertions, deletions, substitutions and swaps of two neighbours ("gte" is one from "get").
std::size_t EditDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the least number of edits that turn the first i letters of a into the first j
    // letters of b. Row and column 0 stand for the empty prefix, hence the extra one in each size.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // Two neighbours swapped cost one edit on top of the prefixes before them. For "gte"
            // and "get" at i = 3, j = 3 this gives d[1][1] + 1 = 1, where substitutions alone
            // would give 2. The bounds test keeps i - 2 and j - 2 from going below zero.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// A number of the command line: decimal or 0x hexadecimal, without a sign.
std::optional<std::int64_t> NumberOf(const std::string& text) {
    // std::stoull would skip leading blanks and accept a sign, turning "-1" into a huge positive
    // number; asking for a digit first rules out both.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) {
        return std::nullopt;
    }
    try {
        std::size_t used = 0;
        // Base 0 lets the 0x prefix choose hexadecimal, so "0x10" gives 16.
        const unsigned long long value = std::stoull(text, &used, 0);
        // A rest that was not read refuses the whole word: "12ab" stops after 2 of 4 characters.
        // The upper limit keeps the cast below from producing a negative number, so callers may
        // rely on a result of zero or more.
        if (used != text.size() || value > static_cast<unsigned long long>(INT64_MAX)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(value);
    } catch (const std::exception&) {
        // Too many digits make std::stoull throw; such a word is treated like any other that is no
        // number.
        return std::nullopt;
    }
}

} // namespace

std::vector<CLI::App*> ChildCommands(const CLI::App& command) {
    // Passing a filter makes CLI11 go through all subcommands and not just the parsed ones; option
    // groups are subcommands without a name and drop out. The cast is there because only the
    // non-const overload returns pointers that callers may change.
    return const_cast<CLI::App&>(command).get_subcommands([](CLI::App* child) { return !child->get_name().empty(); });
}

CLI::App* ChildCommand(const CLI::App& command, const std::string& name) {
    for (CLI::App* child : ChildCommands(command)) {
        // The name must match exactly, case included; near misses are left to ClosestName.
        if (child->get_name() == name) {
            return child;
        }
    }
    return nullptr;
}

std::string ClosestName(std::string_view word, const std::vector<std::string>& candidates) {
    const std::string normal = Normalized(word);
    std::string best;
    std::size_t bestDistance = 0;
    for (const std::string& candidate : candidates) {
        const std::string other = Normalized(candidate);
        const std::size_t distance = EditDistance(normal, other);
        // Adding 2 before dividing rounds the third up: for "alwys" and "always" the longer has 6
        // letters, so (6 + 2) / 3 = 2 edits are allowed and the 1 needed passes. For "x" and "on"
        // 1 is allowed but 2 are needed, so nothing is suggested.
        const std::size_t allowed = (std::max(normal.size(), other.size()) + 2) / 3;
        // The strict comparison keeps the earlier candidate on a tie, so the order of the list
        // decides between equally close names.
        if (distance <= allowed && (best.empty() || distance < bestDistance)) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

bool SameName(std::string_view word, std::string_view name) {
    return Normalized(word) == Normalized(name);
}

std::string NamesText(const std::vector<NamedNumber>& names, bool withNumbers) {
    std::string text;
    for (const NamedNumber& entry : names) {
        text += (text.empty() ? "" : ", ") + entry.name;
        // A name that is itself the number is not followed by it again: the switch words read "on
        // (1), off (0)" and so on, ending in "1, 0".
        if (withNumbers && entry.name != std::to_string(entry.number)) {
            text += " (" + std::to_string(entry.number) + ")";
        }
    }
    return text;
}

bool IsMember(const std::vector<NamedNumber>& names, std::int64_t number) {
    return std::any_of(names.begin(), names.end(),
                       [number](const NamedNumber& entry) { return entry.number == number; });
}

const std::vector<NamedNumber>& SwitchWords() {
    // "1" and "0" are entries of their own, so a switch accepts them even where NamedValues is
    // told to take names only.
    static const std::vector<NamedNumber> words = {{"on", 1},   {"off", 0},   {"yes", 1}, {"no", 0},
                                                   {"true", 1}, {"false", 0}, {"1", 1},   {"0", 0}};
    return words;
}

CLI::Validator Between(std::uint64_t lowest, std::uint64_t highest) {
    return CLI::Validator(
        [lowest, highest](std::string& value) -> std::string {
            const std::optional<std::int64_t> number = NumberOf(value);
            // NumberOf never returns a negative number, so the conversion to unsigned keeps the
            // value. Both bounds are included, and the text itself is left as typed for the parser
            // to convert.
            if (number && static_cast<std::uint64_t>(*number) >= lowest &&
                static_cast<std::uint64_t>(*number) <= highest) {
                return {};
            }
            return "'" + value + "' is not a number from " + std::to_string(lowest) + " to " + std::to_string(highest);
        },
        std::to_string(lowest) + " to " + std::to_string(highest));
}

// The help text and the list for messages are built once, when the option is set up. The check
// captures copies, so the caller's vector need not outlive this call.
CLI::Validator NamedValues(const std::vector<NamedNumber>& names, Numbers numbers) {
    std::vector<std::string> listed;
    std::string numberList;
    for (const NamedNumber& entry : names) {
        listed.push_back(entry.name);
        const std::string number = std::to_string(entry.number);
        if (numbers == Numbers::Members && entry.name != number && numberList.find(number) == std::string::npos) {
            numberList += (numberList.empty() ? "" : ", ") + number;
        }
    }
    std::string description = "{";
    for (std::size_t i = 0; i < listed.size(); ++i) {
        description += (i > 0 ? "," : "") + listed[i];
    }
    description += "}";
    if (numbers == Numbers::Any) {
        description += " or a number";
    } else if (!numberList.empty()) {
        description += " or " + numberList;
    }
    const std::string sentence = NamesText(names, numbers == Numbers::Members);
    return CLI::Validator(
        [names, listed, sentence, numbers](std::string& value) -> std::string {
            // Names are tried before numbers, so a name made of digits yields its entry's number.
            // The value is rewritten in place because the parser converts the text after this
            // check: "on" becomes "1" and then fits an integer variable.
            for (const NamedNumber& entry : names) {
                if (SameName(value, entry.name)) {
                    value = std::to_string(entry.number);
                    return {};
                }
            }
            if (const std::optional<std::int64_t> number = NumberOf(value)) {
                if (numbers == Numbers::Any || (numbers == Numbers::Members && IsMember(names, *number))) {
                    // Writes the number back in decimal, so "0x8" reaches the parser as "8".
                    value = std::to_string(*number);
                    return {};
                }
            }
            std::string problem = "'" + value + "' is not one of " + sentence;
            if (numbers == Numbers::Any) {
                problem += " or a number";
            }
            // The suggestion is drawn from the names alone, never from the numbers, and is left
            // out when no name is close enough.
            if (const std::string closest = ClosestName(value, listed); !closest.empty()) {
                problem += "; did you mean '" + closest + "'?";
            }
            return problem;
        },
        description);
}

} // namespace Vorkalctl
