// The machine changing under its host: a scenario's `timeline` (or one given through
// vklsim_load_timeline) attaches, removes and changes displays and adapters just before a
// given adapter enumeration is answered, so a host that enumerates again sees the new machine
// and a host that keeps old handles meets a vanished display as an unknown handle.
//
// The count is that of the adapter count queries (vklEnumerateDevices with a null array) the
// handler answered since the scenario was loaded; an injected or scenario-wide result answers
// the call without counting it.
#include "sim/Timeline.h"

#include <algorithm>

#include "sim/Core.h"
#include "sim/ScenarioReader.h"
#include "sim/Topology.h"

namespace VorkalSim {
namespace {

// Handles the timeline picks: apart from the scenario's automatic ones, and never handed out
// twice, so a handle kept from before a removal never finds a display attached later.
constexpr std::uintptr_t kTimelineAdapterBase = 0x0ADF0000;
// Picked displays lie 0x10 apart from this base and picked adapters 0x1000 apart from theirs; both
// draw on the one counter scenario.handlesIssued.
constexpr std::uintptr_t kTimelineDisplayBase = 0x0D1A0000;
// Marks a handle left open until the step is applied. It must equal kAutoPending in
// sim/Topology.cpp: displays listed inside an adapter are marked there with that constant, and
// ResolvePending here tests for this one.
constexpr std::uintptr_t kPending = ~std::uintptr_t{0};

bool HandleTaken(const Model::Scenario& scenario, std::uintptr_t handle) {
    for (const Model::Adapter& adapter : scenario.adapters) {
        if (adapter.handle == handle) {
            return true;
        }
        for (const Model::Display& display : adapter.displays) {
            if (display.handle == handle) {
                return true;
            }
        }
    }
    return false;
}

// Nothing here lowers the counter, so a value picked for a display since removed does not come
// back. The first display pick gives 0x0D1A0000 + 0x10 * 1 = 0x0D1A0010; if the scenario already
// uses that value, the loop goes on to 0x0D1A0020.
std::uintptr_t FreshHandle(Model::Scenario& scenario, std::uintptr_t base, std::uintptr_t step) {
    std::uintptr_t handle = 0;
    do {
        handle = base + step * ++scenario.handlesIssued;
    } while (HandleTaken(scenario, handle));
    return handle;
}

void ResolvePending(Model::Scenario& scenario, Model::Display& display) {
    if (display.handle == kPending) {
        display.handle = FreshHandle(scenario, kTimelineDisplayBase, 0x10);
    }
}

// Starts from a default display, so in an update the keys left out of "with" fall back to the
// model's defaults; they do not keep the values of the display being updated.
Model::Display ReadDisplay(const Node& node) {
    Model::Display display;
    display.handle = kPending;
    Keys<Model::Display>::Read(node, display);
    return display;
}

Model::Adapter ReadAdapter(const Node& node) {
    Model::Adapter adapter;
    adapter.handle = kPending;
    Keys<Model::Adapter>::Read(node, adapter);
    return adapter;
}

// Zero could never come due: CountAdapterEnumeration raises the count before it compares, so the
// first count a step can meet is 1.
std::uint32_t ReadAt(const Node& step) {
    const std::uint32_t at = step["at"].U32();
    if (at == 0) {
        step["at"].Fail("an enumeration count from 1");
    }
    return at;
}

// Fills only the members the action uses. Apply relies on display being set for attach and update,
// and adapterObject for add_adapter and update_adapter.
Model::TimelineStep ReadStep(const Node& node) {
    using Kind = Model::TimelineStep::Kind;
    static const char* const kActions[] = {"attach",      "remove",         "update",
                                           "add_adapter", "remove_adapter", "update_adapter"};
    node.ExpectObject({"at", "attach", "remove", "update", "add_adapter", "remove_adapter", "update_adapter"});
    if (!node.Has("at")) {
        node.Fail("a step with \"at\" (the enumeration count) and one action");
    }
    const char* action = nullptr;
    // Goes on after a match so that a second action is found. The order is that of kActions, not
    // of the JSON: with both "remove" and "attach" present, attach is kept and the failure is
    // placed at "remove".
    for (const char* candidate : kActions) {
        if (node.Has(candidate)) {
            if (action != nullptr) {
                node[candidate].Fail(std::string("one action per step, not both \"") + action + "\" and this");
            }
            action = candidate;
        }
    }
    if (action == nullptr) {
        node.Fail("one action: attach, remove, update, add_adapter, remove_adapter or update_adapter");
    }
    Model::TimelineStep step;
    step.at = ReadAt(node);
    const Node body = node[action];
    const std::string name = action;
    if (name == "attach") {
        body.ExpectObject({"adapter", "display"});
        step.kind = Kind::AttachDisplay;
        // A position in the adapter list at the moment the step is applied, not a handle. After a
        // step removes adapter 0, the former adapter 1 is addressed as 0.
        step.adapter = body["adapter"].U32();
        step.display = ReadDisplay(body["display"]);
    } else if (name == "remove") {
        body.ExpectObject({"adapter", "target"});
        step.kind = Kind::RemoveDisplay;
        step.adapter = body["adapter"].U32();
        step.target = body["target"].U32();
    } else if (name == "update") {
        body.ExpectObject({"adapter", "target", "with"});
        step.kind = Kind::UpdateDisplay;
        step.adapter = body["adapter"].U32();
        step.target = body["target"].U32();
        step.display = ReadDisplay(body["with"]);
    } else if (name == "add_adapter") {
        step.kind = Kind::AddAdapter;
        step.adapterObject = ReadAdapter(body);
    } else if (name == "remove_adapter") {
        body.ExpectObject({"adapter"});
        step.kind = Kind::RemoveAdapter;
        step.adapter = body["adapter"].U32();
    } else {
        body.ExpectObject({"adapter", "with"});
        step.kind = Kind::UpdateAdapter;
        step.adapter = body["adapter"].U32();
        step.adapterObject = ReadAdapter(body["with"]);
        // Without a "displays" key the update keeps the attached displays; an empty list is a
        // given key too and detaches them all.
        step.keepDisplays = !body["with"].Has("displays");
    }
    return step;
}

// The offset moves counts written from 1 onto the running count: with 3 enumerations already
// counted, a step at 1 becomes 4 and falls due at the next one. Steps stay in array order, which
// decides the order of those that share a count.
std::vector<Model::TimelineStep> ReadTimeline(const Node& node, std::uint32_t offset) {
    std::vector<Model::TimelineStep> steps;
    for (const Node& element : node.Elements()) {
        Model::TimelineStep step = ReadStep(element);
        step.at += offset;
        steps.push_back(std::move(step));
    }
    return steps;
}

// Gives the first display with the target id, while a removal takes out every one that has it.
Model::Display* DisplayOf(Model::Adapter& adapter, std::uint32_t target) {
    for (Model::Display& display : adapter.displays) {
        if (display.targetId == target) {
            return &display;
        }
    }
    return nullptr;
}

// A step that names an adapter or display the machine no longer has does nothing.
void Apply(Model::Scenario& scenario, const Model::TimelineStep& step) {
    using Kind = Model::TimelineStep::Kind;
    auto& adapters = scenario.adapters;
    Model::Adapter* adapter = step.adapter < adapters.size() ? &adapters[step.adapter] : nullptr;
    switch (step.kind) {
        case Kind::AttachDisplay:
            if (adapter != nullptr) {
                // Works on a copy: the step stays in the timeline unchanged, its handle still
                // pending.
                Model::Display display = *step.display;
                ResolvePending(scenario, display);
                adapter->displays.push_back(std::move(display));
            }
            break;
        case Kind::RemoveDisplay:
            if (adapter != nullptr) {
                std::erase_if(adapter->displays,
                              [&step](const Model::Display& display) { return display.targetId == step.target; });
            }
            break;
        case Kind::UpdateDisplay:
            if (Model::Display* display = adapter != nullptr ? DisplayOf(*adapter, step.target) : nullptr) {
                // Kept before the assignment overwrites it, so the host's handle goes on finding
                // the updated display unless the step names another.
                const std::uintptr_t handle = display->handle;
                *display = *step.display;
                display->handle = display->handle == kPending ? handle : display->handle;
            }
            break;
        case Kind::AddAdapter: {
            Model::Adapter added = *step.adapterObject;
            if (added.handle == kPending) {
                added.handle = FreshHandle(scenario, kTimelineAdapterBase, 0x1000);
            }
            for (Model::Display& display : added.displays) {
                ResolvePending(scenario, display);
            }
            // May move the adapters in memory, which leaves the look-up index pointing at old
            // places until CountAdapterEnumeration rebuilds it.
            adapters.push_back(std::move(added));
            break;
        }
        case Kind::RemoveAdapter:
            if (adapter != nullptr) {
                adapters.erase(adapters.begin() + step.adapter);
            }
            break;
        case Kind::UpdateAdapter:
            if (adapter != nullptr) {
                Model::Adapter updated = *step.adapterObject;
                updated.handle = updated.handle == kPending ? adapter->handle : updated.handle;
                if (step.keepDisplays) {
                    // Moved over with their handles before the adapter is overwritten, so display
                    // handles the host holds survive the update.
                    updated.displays = std::move(adapter->displays);
                }
                // Displays the step lists without a handle get fresh ones even when their target
                // ids are unchanged, so the host's old handles for them become unknown.
                for (Model::Display& display : updated.displays) {
                    ResolvePending(scenario, display);
                }
                *adapter = std::move(updated);
            }
            break;
    }
}

const Keys<Model::Scenario>::Registration kTimeline("timeline", [](const Node& node, Model::Scenario& scenario) {
    scenario.timeline = ReadTimeline(node, 0);
});

} // namespace

void CountAdapterEnumeration() {
    State& state = TheState();
    Model::Scenario& scenario = state.scenario;
    ++scenario.enumerations;
    bool changed = false;
    // Steps are not taken out once made; the test for equality with a rising count makes each run
    // once. Several may share a count, and each sees the machine its predecessors left.
    for (const Model::TimelineStep& step : scenario.timeline) {
        if (step.at == scenario.enumerations) {
            Apply(scenario, step);
            changed = true;
        }
    }
    if (changed) {
        // Once after the last step is enough, since Apply goes by positions and target ids and not
        // by the index.
        IndexScenario();
    }
}

bool LoadTimeline(std::string_view json, const std::string& origin) {
    State& state = TheState();
    try {
        nlohmann::json document;
        try {
            document = nlohmann::json::parse(json);
        } catch (const nlohmann::json::parse_error& e) {
            throw ScenarioError(origin + ": expected a JSON array of timeline steps (" + e.what() + ")");
        }
        state.scenario.timeline = ReadTimeline(Node(document, origin), state.scenario.enumerations);
        state.lastError.clear();
        return true;
    } catch (const std::exception& e) {
        state.lastError = e.what();
        return false;
    }
}

} // namespace VorkalSim
