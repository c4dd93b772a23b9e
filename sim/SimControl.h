/* The control interface of the simulated VorkalLib: a few C functions under the prefix vklsim_
 * that tests look up by name in the loaded simulator module (they never link it, so its
 * symbols can never be mistaken for our library's same-named exports).
 *
 * Each function is declared twice: as a function-pointer type (what a test casts the looked-up
 * entry to) and, for the simulator's own sources, as the function itself. The names are also
 * given as strings so a test spells each one once.
 *
 * Threads: any thread may call any function at any time; the entry points and the control
 * functions run one at a time under the simulator's one lock (a held call waits outside it).
 *
 * Text returned as const char* belongs to the simulator and stays valid until the next call
 * of any vklsim_ function.
 */
#ifndef VORKAL_SIM_SIMCONTROL_H
#define VORKAL_SIM_SIMCONTROL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of the simulator's own making. The vendor leaves these values to the
 * implementation; the simulator picks codes no other part of the system gives a meaning to. */
#define VKLSIM_RESULT_SCENARIO_REFUSED 0x40000002u /* vklInit: the VORKAL_SIM_SCENARIO file was refused */
#define VKLSIM_RESULT_INVALID_ARGUMENT 0x40000003u /* a null address, or a record whose Size is too small */
#define VKLSIM_RESULT_INVALID_HANDLE 0x40000004u   /* a handle the scenario does not know */

/* The environment variable naming the scenario file that vklInit reads. */
#define VKLSIM_SCENARIO_VARIABLE "VORKAL_SIM_SCENARIO"
/* "1": a refused scenario is kept for vklsim_last_error only, not also written to standard error
 * (a host that reports the refusal itself sets it). */
#define VKLSIM_QUIET_VARIABLE "VORKAL_SIM_QUIET"

/* Back to the state of a freshly loaded module: the empty scenario (no adapters, every
 * function answering success), no open context, an empty journal (off, unless
 * VORKAL_SIM_JOURNAL is set), no injected failure or fault, no last error. */
typedef void (*vklsim_reset_fn)(void);
#define VKLSIM_RESET "vklsim_reset"

/* Replaces the scenario with the JSON document `json` (schema: docs/Simulator.md). `origin`
 * names the document in error messages (a file name, or any label; null gives "<string>").
 * Returns 0, or -1 when the document is refused: the scenario is then left as it was and
 * vklsim_last_error tells the origin, the place (a JSON pointer) and what was expected.
 * The journal, the open contexts and the injections are kept. */
typedef int (*vklsim_load_scenario_fn)(const char* json, const char* origin);
#define VKLSIM_LOAD_SCENARIO "vklsim_load_scenario"

/* The message of the last refused scenario ("" when none since the last reset). */
typedef const char* (*vklsim_last_error_fn)(void);
#define VKLSIM_LAST_ERROR "vklsim_last_error"

/* Makes `function` (any vendor name) answer `result` without doing anything else:
 * on every call when `nth` is 0, otherwise only on the nth call counted from now (1 = the next
 * call). A later call for the same function replaces the earlier injection. Returns 0, or -1
 * for a name the vendor interface does not have. */
typedef int (*vklsim_set_result_fn)(const char* function, uint32_t result, uint32_t nth);
#define VKLSIM_SET_RESULT "vklsim_set_result"

/* Makes "vklInit" or "vklClose" perform a real invalid memory access (a write to a small
 * non-null address), on every call when `nth` is 0, otherwise only on the nth call from now.
 * The call is journaled, marked as a fault, before the access. Returns 0, or -1 for any other
 * name. */
typedef int (*vklsim_set_fault_fn)(const char* function, uint32_t nth);
#define VKLSIM_SET_FAULT "vklsim_set_fault"

/* Makes "vklInit", "vklClose" or "vklSetRuntimePath" raise a fault of `kind` for real, on every
 * call when `nth` is 0, otherwise only on the nth call from now; replaces an earlier fault of
 * that function. VKLSIM_FAULT_HANDLED makes an invalid memory access that the simulator's own
 * code handles (where the system offers code such a probe: Windows), then answers the call as
 * usual; the others are journaled, marked as a fault, before they are raised, and never
 * answer. Returns 0, or -1 for another name or an unknown kind. */
#define VKLSIM_FAULT_ACCESS 0u              /* a write to a small non-null address */
#define VKLSIM_FAULT_DIVIDE 1u              /* an integer division by zero */
#define VKLSIM_FAULT_ILLEGAL_INSTRUCTION 2u /* an undefined instruction */
#define VKLSIM_FAULT_STACK_OVERFLOW 3u      /* recursion without end; Windows: one frame past the end */
#define VKLSIM_FAULT_HANDLED 4u
typedef int (*vklsim_set_fault_kind_fn)(const char* function, uint32_t kind, uint32_t nth);
#define VKLSIM_SET_FAULT_KIND "vklsim_set_fault_kind"

/* Drops every injected result and fault, and switches chaos mode off. */
typedef void (*vklsim_clear_injections_fn)(void);
#define VKLSIM_CLEAR_INJECTIONS "vklsim_clear_injections"

/* The journal: one entry per call of any entry point, oldest first. An entry is a
 * JSON object {"function", "args", "result", "fault", "records"} (docs/Simulator.md); null
 * for an index at or past the count.
 *
 * It is off unless asked for: vklsim_set_journal with a nonzero `limit` switches it on,
 * keeping the newest `limit` entries (the older ones are dropped and counted by
 * vklsim_journal_dropped); 0 switches it off, keeping what it holds. A host process gets it
 * with the environment variable VORKAL_SIM_JOURNAL naming a file: the journal is then on from
 * the module's load (and after each reset), bounded by VORKAL_SIM_JOURNAL_LIMIT (default
 * VKLSIM_JOURNAL_DEFAULT_LIMIT entries), and appended to that file, one entry a line, when the
 * module is unloaded or the process ends; a line {"dropped": N} goes first when entries were
 * dropped. vklsim_reset goes back to that starting point. */
#define VKLSIM_JOURNAL_VARIABLE "VORKAL_SIM_JOURNAL"
#define VKLSIM_JOURNAL_LIMIT_VARIABLE "VORKAL_SIM_JOURNAL_LIMIT"
#define VKLSIM_JOURNAL_DEFAULT_LIMIT 100000u
typedef void (*vklsim_set_journal_fn)(size_t limit);
#define VKLSIM_SET_JOURNAL "vklsim_set_journal"
typedef uint64_t (*vklsim_journal_dropped_fn)(void);
#define VKLSIM_JOURNAL_DROPPED "vklsim_journal_dropped"
typedef size_t (*vklsim_journal_count_fn)(void);
#define VKLSIM_JOURNAL_COUNT "vklsim_journal_count"
typedef const char* (*vklsim_journal_entry_fn)(size_t index);
#define VKLSIM_JOURNAL_ENTRY "vklsim_journal_entry"
typedef void (*vklsim_journal_clear_fn)(void);
#define VKLSIM_JOURNAL_CLEAR "vklsim_journal_clear"

/* The handle values of the current scenario, as the enumerations hand them out (so a test can
 * give them back): adapter `adapter` in scenario order, display `display` of that adapter in
 * enumeration order. 0 for a null handle or an index past the end. */
typedef uintptr_t (*vklsim_adapter_handle_fn)(uint32_t adapter);
#define VKLSIM_ADAPTER_HANDLE "vklsim_adapter_handle"
typedef uintptr_t (*vklsim_display_handle_fn)(uint32_t adapter, uint32_t display);
#define VKLSIM_DISPLAY_HANDLE "vklsim_display_handle"

/* The API handles of the contexts open now, oldest first: writes at most `capacity` of them to
 * `handles` (which may be null when `capacity` is 0) and returns how many are open. */
typedef size_t (*vklsim_open_contexts_fn)(uintptr_t* handles, size_t capacity);
#define VKLSIM_OPEN_CONTEXTS "vklsim_open_contexts"

/* The machine changing under its host (docs/Simulator.md, "Timeline"): replaces the running
 * scenario's timeline with `json`, an array of steps, each made just before the adapter
 * enumeration numbered by its "at" is answered, counted from now (1 = the next one). Returns 0,
 * or -1 with the message in vklsim_last_error (the timeline then stays as it was). */
typedef int (*vklsim_load_timeline_fn)(const char* json, const char* origin);
#define VKLSIM_LOAD_TIMELINE "vklsim_load_timeline"

/* The adapter enumerations (count queries of vklEnumerateDevices) answered since the scenario
 * was loaded. */
typedef uint32_t (*vklsim_enumeration_count_fn)(void);
#define VKLSIM_ENUMERATION_COUNT "vklsim_enumeration_count"

/* Fast mode, for benchmarks: with `on` nonzero no call is journaled (the journal keeps what it
 * already holds) and a handle is found through an index of the scenario's adapters and
 * displays, built now and at every scenario load, instead of a walk over them. The answers are
 * the same as without it; 0 switches it off again, and so does vklsim_reset. */
typedef void (*vklsim_set_fast_mode_fn)(int on);
#define VKLSIM_SET_FAST_MODE "vklsim_set_fast_mode"

/* Chaos mode: with VKLSIM_CHAOS_ANSWERS in `flags`, every vklInit that opens a session (no
 * context open) replaces the scenario by one drawn at random, and every call may be answered
 * with a drawn failure code instead of its handler's answer; some answers go out of their
 * bounds on purpose (docs/Simulator.md). The draws come from a generator seeded with `seed`,
 * in call order, so a seed gives the same run; vklsim_set_chaos_bytes reads them from `bytes`
 * instead (copied), zeros once they are used up. VKLSIM_CHAOS_HUGE_COUNTS adds counts near
 * 2^32-1, which a caller can only meet with a failing allocation. Flags 0, vklsim_reset and
 * vklsim_clear_injections switch chaos mode off. The environment variable VORKAL_SIM_CHAOS,
 * "seed" or "seed:flags" (flags default 1), switches it on for hosts at each session's vklInit. */
#define VKLSIM_CHAOS_ANSWERS 1u
#define VKLSIM_CHAOS_HUGE_COUNTS 2u
#define VKLSIM_CHAOS_VARIABLE "VORKAL_SIM_CHAOS"
typedef void (*vklsim_set_chaos_fn)(uint64_t seed, uint32_t flags);
#define VKLSIM_SET_CHAOS "vklsim_set_chaos"
typedef void (*vklsim_set_chaos_bytes_fn)(const uint8_t* bytes, size_t size, uint32_t flags);
#define VKLSIM_SET_CHAOS_BYTES "vklsim_set_chaos_bytes"

/* Holds every call of `function` (any vendor name) from now on: it waits inside the
 * simulator, before taking the simulator's lock, until vklsim_hold is called again with another
 * name or with null, which lets every held call go on. Returns 0, or -1 for a name the vendor
 * interface does not have (nothing is held then). */
typedef int (*vklsim_hold_fn)(const char* function);
#define VKLSIM_HOLD "vklsim_hold"
/* How many calls are being held now. */
typedef size_t (*vklsim_held_calls_fn)(void);
#define VKLSIM_HELD_CALLS "vklsim_held_calls"

#ifdef VORKAL_SIM_BUILDING
#if defined(_WIN32)
#define VKLSIM_EXPORT __declspec(dllexport)
#else
#define VKLSIM_EXPORT __attribute__((visibility("default")))
#endif
VKLSIM_EXPORT void vklsim_reset(void);
VKLSIM_EXPORT int vklsim_load_scenario(const char* json, const char* origin);
VKLSIM_EXPORT const char* vklsim_last_error(void);
VKLSIM_EXPORT int vklsim_set_result(const char* function, uint32_t result, uint32_t nth);
VKLSIM_EXPORT int vklsim_set_fault(const char* function, uint32_t nth);
VKLSIM_EXPORT int vklsim_set_fault_kind(const char* function, uint32_t kind, uint32_t nth);
VKLSIM_EXPORT void vklsim_clear_injections(void);
VKLSIM_EXPORT size_t vklsim_journal_count(void);
VKLSIM_EXPORT const char* vklsim_journal_entry(size_t index);
VKLSIM_EXPORT void vklsim_journal_clear(void);
VKLSIM_EXPORT void vklsim_set_journal(size_t limit);
VKLSIM_EXPORT uint64_t vklsim_journal_dropped(void);
VKLSIM_EXPORT uintptr_t vklsim_adapter_handle(uint32_t adapter);
VKLSIM_EXPORT uintptr_t vklsim_display_handle(uint32_t adapter, uint32_t display);
VKLSIM_EXPORT size_t vklsim_open_contexts(uintptr_t* handles, size_t capacity);
VKLSIM_EXPORT int vklsim_load_timeline(const char* json, const char* origin);
VKLSIM_EXPORT uint32_t vklsim_enumeration_count(void);
VKLSIM_EXPORT void vklsim_set_fast_mode(int on);
VKLSIM_EXPORT void vklsim_set_chaos(uint64_t seed, uint32_t flags);
VKLSIM_EXPORT void vklsim_set_chaos_bytes(const uint8_t* bytes, size_t size, uint32_t flags);
VKLSIM_EXPORT int vklsim_hold(const char* function);
VKLSIM_EXPORT size_t vklsim_held_calls(void);
#endif

#ifdef __cplusplus
}
#endif

#endif
