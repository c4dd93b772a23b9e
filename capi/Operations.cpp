// One C function per public operation of Wrapper: the lists written out, every other one
// expanded by its shape from the operations table (wrapper/Operations.inc).
#include "capi/Handle.h"
#include "capi/Records.h"

#include <type_traits>

namespace VorkalC {
namespace {

using VorkalApi::Wrapper;

// The operation's record in C++, filled from the caller's, exchanged, copied back: also after
// a false, which leaves in it what the operation left (as it was, for most). An exception
// leaves the caller's record untouched.
template <class C, class Exchange>
vorkal_result ExchangeRecord(const char* operation, std::int32_t feature, vorkal_wrapper* handle, C* record,
                             Exchange&& exchange) noexcept {
    return Guard(operation, feature, [&]() -> vorkal_result {
        // The record is checked before In reads it, because a record shorter than C would be read
        // past its end there and written past its end by Out.
        if (handle == nullptr || !ValidRecord(record)) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        // Value-initialised, so a member that the record's row does not name reaches the operation
        // with its default and not with stray memory.
        typename Record<C>::Cpp cpp{};
        Record<C>::In(*record, cpp);
        const bool succeeded = exchange(handle->wrapper, cpp);
        // No row names `size`, so the caller's `size` survives and the same record can be passed
        // again.
        Record<C>::Out(cpp, *record);
        return succeeded ? VORKAL_OK : VORKAL_ERROR_FAILED;
    });
}

// Enumerates unless the last call of the same list left one uncopied, then copies the kept
// list when it fits at the caller's stride.
template <class C, class Cpp, class Enumerate>
vorkal_result CopyList(const char* operation, vorkal_wrapper* handle, std::vector<Cpp> vorkal_wrapper::*list,
                       bool vorkal_wrapper::*pending, C* records, std::uint32_t capacity, std::uint32_t* count,
                       bool emptyFails, Enumerate&& enumerate) noexcept {
    return Guard(operation, [&]() -> vorkal_result {
        // A null `records` is accepted only with capacity 0, the call that just asks for the
        // count. ValidRecord is reached only when capacity is not 0, and it looks at the first
        // record alone.
        if (handle == nullptr || count == nullptr || (records == nullptr && capacity != 0) ||
            (capacity != 0 && !ValidRecord(records))) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        std::vector<Cpp>& kept = handle->*list;
        // With three adapters, a call with capacity 0 enumerates, sets count to 3 and returns
        // VORKAL_ERROR_NO_ROOM. The next call with capacity 3 skips the enumeration and copies
        // that same list, so the count it was sized for still holds. The call after that
        // enumerates afresh.
        if (!(handle->*pending)) {
            // If the enumeration throws, the assignment never happens: the previous list stays in
            // place and the flag stays false, so the next call tries again.
            kept = enumerate(handle->wrapper);
        }
        *count = static_cast<std::uint32_t>(kept.size());
        // Handled before the copy because an empty list passes the room check even with capacity
        // 0, where `records` may be null and reading its `size` would crash.
        if (kept.empty()) {
            handle->*pending = false;
            return emptyFails ? VORKAL_ERROR_FAILED : VORKAL_OK;
        }
        // Nothing is copied in part: capacity 2 for three items writes only the count and keeps
        // the list for another try.
        if (capacity < kept.size()) {
            handle->*pending = true;
            return VORKAL_ERROR_NO_ROOM;
        }
        // Only the flag is cleared. The list itself stays, since AdapterText reads the names and
        // versions from it afterwards.
        handle->*pending = false;
        // The first record's `size` is the distance between all records, read before the loop
        // overwrites that record. If C took 48 bytes and the caller's record 64, items would go to
        // offsets 0, 64 and 128, and the last 16 bytes of each would stay untouched.
        const std::uint32_t stride = records->size;
        auto* at = reinterpret_cast<unsigned char*>(records);
        for (const Cpp& item : kept) {
            C out{};
            // Out does not set `size`; without this line the copy would put 0 into the caller's
            // record, and ValidRecord would refuse it on the next call.
            out.size = stride;
            Record<C>::Out(item, out);
            // Copied as bytes because a caller's stride need not be a multiple of C's alignment,
            // so `at` may not be a valid address for a C object.
            std::memcpy(at, &out, sizeof out);
            at += stride;
        }
        return VORKAL_OK;
    });
}

} // namespace
} // namespace VorkalC

using namespace VorkalC;

// ---- Inventory ----------------------------------------------------------------------------------

extern "C" vorkal_result vorkal_get_adapters_info(vorkal_wrapper* wrapper, vorkal_adapter* adapters, uint32_t capacity,
                                                  uint32_t* count) {
    // The `true` makes an empty adapter list a failure, with count still set to 0.
    return CopyList("GetAdaptersInfo", wrapper, &vorkal_wrapper::adapters, &vorkal_wrapper::adaptersPending, adapters,
                    capacity, count, true, [](Wrapper& w) { return w.GetAdaptersInfo(); });
}

extern "C" vorkal_result vorkal_get_displays_info(vorkal_wrapper* wrapper, vorkal_display* displays, uint32_t capacity,
                                                  uint32_t* count) {
    // Unlike the adapters, no displays is a normal answer: VORKAL_OK with count 0.
    return CopyList("GetDisplaysInfo", wrapper, &vorkal_wrapper::displays, &vorkal_wrapper::displaysPending, displays,
                    capacity, count, false, [](Wrapper& w) { return w.GetDisplaysInfo(); });
}

namespace {

// `field` is a pointer to an optional UTF-16 member of GfxAdapter, so one body serves both text
// functions. `position` counts within the kept list and is not the record's adapter_index.
template <class Field>
vorkal_result AdapterText(vorkal_wrapper* wrapper, uint32_t position, Field field, char* buffer, uint32_t capacity,
                          uint32_t* needed) {
    return Guard("GetAdaptersInfo", [&]() -> vorkal_result {
        // Before a first enumeration the list is empty, so every position is refused. A list call
        // that ended in VORKAL_ERROR_NO_ROOM is enough to make the texts available.
        if (wrapper == nullptr || position >= wrapper->adapters.size()) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        const std::optional<std::u16string>& text = wrapper->adapters[position].*field;
        // An absent text is written as an empty one, with `needed` set to 1; has_name and
        // has_driver_version in the adapter record tell the two apart. The temporary string lives
        // until PutText has copied it.
        return PutText(text ? ToUtf8(*text) : std::string(), buffer, capacity, needed);
    });
}

} // namespace

extern "C" vorkal_result vorkal_adapter_name(vorkal_wrapper* wrapper, uint32_t position, char* buffer,
                                             uint32_t capacity, uint32_t* needed) {
    return AdapterText(wrapper, position, &VorkalApi::GfxAdapter::Name, buffer, capacity, needed);
}

extern "C" vorkal_result vorkal_adapter_driver_version(vorkal_wrapper* wrapper, uint32_t position, char* buffer,
                                                       uint32_t capacity, uint32_t* needed) {
    return AdapterText(wrapper, position, &VorkalApi::GfxAdapter::DriverVersion, buffer, capacity, needed);
}

// ---- The operations of the table by their shape -------------------------------------------------
// Each row of wrapper/Operations.inc gives `vorkal_<cName>` of its shape; the lists, with their
// kept copies and texts, are written out above.

namespace {

// The feature a range error names: the one-feature call tells the feature asked for.
template <auto Operation>
struct TellsFeature : std::false_type {};
// An operation added here must take a record whose C form has a `setting` field, because Feature
// reads it.
template <>
struct TellsFeature<&Wrapper::GetSetVideoSetting> : std::true_type {};

template <auto Operation, class C>
std::int32_t Feature(const C* request) {
    // Chosen at compile time, so records without a `setting` field still compile with the other
    // operations.
    if constexpr (TellsFeature<Operation>::value) {
        // This runs while the arguments of ExchangeRecord are evaluated, before its own check, so
        // a null or short request has to be caught here too.
        return ValidRecord(request) ? request->setting : -1;
    } else {
        return -1;
    }
}

} // namespace

// Expands to nothing, so that a row of shape List passes through the table without defining a
// function.
#define VORKAL_C_List(name, Record, cName)

// `Record Wrapper::Op(std::uint32_t)`: the value goes into the caller's record.
#define VORKAL_C_AdapterValue(name, Record, cName)                                                                     \
    extern "C" vorkal_result vorkal_##cName(vorkal_wrapper* wrapper, uint32_t adapter_index,                           \
                                            CRecord<VorkalApi::Record>* value) {                                       \
        return ExchangeRecord(#name, -1, wrapper, value, [&](Wrapper& w, VorkalApi::Record& out) {                     \
            out = w.name(adapter_index);                                                                               \
            return true;                                                                                               \
        });                                                                                                            \
    }

// `bool Wrapper::Op(std::uint32_t, Request&)`: an adapter's in/out record.
#define VORKAL_C_AdapterRecord(name, Record, cName)                                                                    \
    extern "C" vorkal_result vorkal_##cName(vorkal_wrapper* wrapper, uint32_t adapter_index,                           \
                                            CRecord<VorkalApi::Record>* request) {                                     \
        return ExchangeRecord(#name, Feature<&Wrapper::name>(request), wrapper, request,                               \
                              [&](Wrapper& w, auto& cpp) { return w.name(adapter_index, cpp); });                      \
    }

// `bool Wrapper::Op(std::uint32_t, std::uint32_t, Record&)`: a display's in/out record.
#define VORKAL_C_DisplayRecord(name, Record, cName)                                                                    \
    extern "C" vorkal_result vorkal_##cName(vorkal_wrapper* wrapper, uint32_t adapter_index, uint32_t display_id,      \
                                            CRecord<VorkalApi::Record>* record) {                                      \
        return ExchangeRecord(#name, -1, wrapper, record,                                                              \
                              [&](Wrapper& w, auto& cpp) { return w.name(adapter_index, display_id, cpp); });          \
    }

// `bool Wrapper::Op(std::uint32_t, std::uint32_t)`: a display alone.
#define VORKAL_C_Display(name, Record, cName)                                                                          \
    extern "C" vorkal_result vorkal_##cName(vorkal_wrapper* wrapper, uint32_t adapter_index, uint32_t display_id) {    \
        return Guard(#name, [&]() -> vorkal_result {                                                                   \
            if (wrapper == nullptr) {                                                                                  \
                return VORKAL_ERROR_INVALID_ARGUMENT;                                                                  \
            }                                                                                                          \
            return wrapper->wrapper.name(adapter_index, display_id) ? VORKAL_OK : VORKAL_ERROR_FAILED;                 \
        });                                                                                                            \
    }

// The shape's name is pasted onto VORKAL_C_ to pick the macro above: a row of shape Display with
// cName `foo` defines vorkal_foo through VORKAL_C_Display. A new shape therefore needs its own
// VORKAL_C_ macro before this include. The remaining columns are ignored here.
#define VORKAL_OPERATION(name, shape, Record, needs, cName, in, out, reads, writes, throws, argument, doc)             \
    VORKAL_C_##shape(name, Record, cName)
#include "wrapper/Operations.inc"
#undef VORKAL_OPERATION
