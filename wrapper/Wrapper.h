// The public interface of the library: the class Wrapper and every record it exchanges.
//
// Order of use: construct; InitializeVorkalLibraryHandle; GetAdaptersInfo (builds the adapter
// handle table); GetDisplaysInfo (fills each adapter's row of display handles); then any
// per-adapter (video) or per-display (power, scaling, output format) operation; last
// CloseVorkalLibraryHandle. A new GetAdaptersInfo empties every display row again, so
// GetDisplaysInfo must follow it before further per-display operations.
//
// Every failure is logged once through Shared::Logger and reported by the result only (false,
// or a list that is empty or shorter).
//
// Threads: one Wrapper is used by one thread at a time; other Wrappers may work in other
// threads meanwhile. All Wrapper objects of a process share the one loaded vendor library: a
// successful close through any of them unloads it for all (after the calls still inside it
// have returned), and the others' calls then fail with 0x40000001. Each Wrapper's context
// belongs to the load it was opened in: once another Wrapper has loaded the library again,
// the earlier context and its tables are dead (the same failures; its close calls nothing),
// and InitializeVorkalLibraryHandle opens a fresh one.
//
// Each public operation also has its row in the source tree's wrapper/Operations.inc (not
// installed), the table its C function, the fault and soak suites, the round trip and the
// benchmarks are expanded from.
#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <utility>
#include <vector>

#include "shared/Export.h"
#include "vendor/VorkalLib.h"
#include "wrapper/Diagnostics.h"
#include "wrapper/GfxAdapter.h"
#include "wrapper/GfxDisplay.h"
#include "wrapper/PowerTypes.h"
// Each subsystem's public records, beside its operations (power/, display/, video/):
#include "power/PowerRequests.h"
#include "display/OutputFormat.h"
#include "display/Scaling.h"
#include "video/VideoSettings.h"

namespace VorkalApi {

struct DisplayDetails;
struct AdapterLuid;

class VORKAL_API Wrapper final {
public:
    // No context and empty tables; calls and logs nothing. The same as Wrapper(false).
    // Destroying a Wrapper closes nothing: CloseVorkalLibraryHandle does.
    Wrapper();
    // `runInService`: the host is the background service; the process's log file moves to the
    // all-users application data folder and stays there.
    explicit Wrapper(bool runInService);

    // ---- Lifecycle ----------------------------------------------------------------------

    // Loads the vendor library on first use (from the path of a pending vklSetRuntimePath, else
    // the default file) and opens a vendor context. No table is built; tables of an earlier
    // load are emptied. True when the context is open; false when vklInit fails or faults,
    // logged under "InitializeVorkalLibraryHandle" (a fault also forgets the stored context). A
    // second call opens a further context and forgets the first without closing it.
    bool InitializeVorkalLibraryHandle();

    // Closes the vendor context and empties both handle tables: afterwards no context is held,
    // whatever happened. A failed or faulting close is logged under "CloseVorkalLibraryHandle"
    // and keeps the vendor library loaded; a successful one unloads it for every Wrapper of the
    // process. Without an open context, or with one from an earlier load of the library,
    // nothing is called or logged.
    void CloseVorkalLibraryHandle();

    // ---- Inventory ----------------------------------------------------------------------

    // REQUIRES: an open context (InitializeVorkalLibraryHandle).
    // The graphics adapters (device type 1), in ascending AdapterIndex; a device of another
    // type leaves a gap in the indexes. Rebuilds the adapter handle table and empties every
    // display row, so GetDisplaysInfo must follow before any per-display operation. Empty on
    // failure, logged under "GetAdaptersHandles" (no context, no adapter, enumeration failed)
    // and then "GetAdaptersInfo"; an adapter whose properties cannot be read empties the
    // whole list.
    std::vector<GfxAdapter> GetAdaptersInfo();

    // REQUIRES: GetAdaptersInfo (empty, with no log line, before it).
    // The attached displays of every adapter, adapter by adapter, each adapter's in
    // enumeration order; fills the adapter's display row, from which every per-display
    // operation takes its handles. Never fails as a whole: an adapter or display that cannot
    // be read is logged under "GetDisplaysInfo" or "GetAttachedDisplaysProperties" and left
    // out; an adapter without displays keeps its earlier row.
    std::vector<GfxDisplay> GetDisplaysInfo();

    // ---- Power features (power/) --------------------------------------------------------
    // Each acts on the adapter's display row: before GetDisplaysInfo has filled it (again,
    // after a GetAdaptersInfo) the adapter has no display to act on. An adapter index out of
    // range, a null adapter or no attached display gives false (all-false capabilities) with
    // no log line; a display's vendor failure is logged under the operation's name with the
    // display's target id.

    // The power features that at least one attached display of the adapter supports; all
    // false for an adapter index out of range or an adapter without attached displays.
    PowerOptimizationSettings GetPowerOptimizationCaps(std::uint32_t adapterIndex);

    // Reads or switches FBC, PSR or LRR (request.Setting) for the request's power source and
    // plan on every attached display that supports it. True when at least one display
    // answered; a read ORs each answering display's state into request.Enable. Any other
    // Setting is logged (0x48010000, "Invalid setting in request: ") and gives false at once.
    bool GetSetPowerOptimizationSetting(std::uint32_t adapterIndex, PowerSettingsRequest& request);

    // Reads display power saving, or changes one aspect of it, on the first DPST display that
    // answers: a change writes back the display's current record with that aspect changed.
    bool GetSetDpst(std::uint32_t adapterIndex, DpstSettingRequest& request);

    // Reads or switches local adaptive contrast on the first LACE display that answers both
    // queries; a change sends the display's trigger and lux map back as they were. A map
    // buffer that cannot be allocated throws std::bad_alloc, with every buffer released.
    bool GetSetLace(std::uint32_t adapterIndex, LaceSettingRequest& request);

    // ---- Scaling and output format (display/) -------------------------------------------
    // Each names a display by the adapter index and its target id (GfxDisplay TargetId) and is
    // tried on every attached display with that id until one answers: true then, false when
    // none did or none has that id. A false leaves the caller's record as it was. A display's
    // vendor failure is logged under the operation's name with its target id; a missing id is
    // not logged. Needs GetDisplaysInfo, like the power features.

    // The set of scaling types the display supports, into scaling.ScalingType.
    bool GetSupportedScalingCapability(std::uint32_t adapterIndex, std::uint32_t displayID,
                                       DisplayScalingValues& scaling);

    // The current type and Enable; the custom values too when the type is Custom.
    bool GetCurrentScaling(std::uint32_t adapterIndex, std::uint32_t displayID, DisplayScalingValues& scaling);

    // Applies scaling.ScalingType, enabled (the record is only read). Switching to Custom from
    // another type asks for a hardware mode set and sends 100 x 100; a change of the custom
    // values while Custom is current sends the caller's values.
    bool SetCurrentScaling(std::uint32_t adapterIndex, std::uint32_t displayID, DisplayScalingValues& scaling);

    // The current colour depth and encoding and the ORs over the supported formats.
    bool GetOverrideOutputFormat(std::uint32_t adapterIndex, std::uint32_t displayID,
                                 OverrideOutputFormatValues& overrideOutputFormat);

    // Changes the depth alone (OutputBPC not None), or else the encoding with the lowest depth
    // the display lists for its current colour model. Writes nothing back.
    bool SetOverrideOutputFormat(std::uint32_t adapterIndex, std::uint32_t displayID,
                                 OverrideOutputFormatValues& overrideOutputFormat);

    // Asks the vendor library to restore the display's default format.
    bool ResetOverrideOutputFormat(std::uint32_t adapterIndex, std::uint32_t displayID);

    // ---- Video processing (video/) ------------------------------------------------------
    // Each needs the adapter inventory only. A set of a feature whose vendor range has its
    // maximum below its minimum ends in VideoRangeException, which leaves these operations.
    // An adapter index out of range or a null adapter gives false with no log line; a failed
    // capability probe is logged under "GetSetVideoSettings", a failed feature read or write
    // under the feature's own GetSet operation ("Get error", "Set error").

    // Reads or writes the one feature request.Setting names. True when the adapter answers
    // the video-processing probe and that feature's vendor call succeeds; a Setting with no
    // feature operation (super resolution, the end marker, any other value) gives true after
    // the probe.
    bool GetSetVideoSetting(std::uint32_t adapterIndex, VideoSettingsRequest& request);

    // Reads or writes all seven features in the vendor's order, whatever request.Setting
    // holds. Every feature is visited; the result is that of the last, skin tone enhancement.
    bool GetSetAllVideoSettings(std::uint32_t adapterIndex, VideoSettingsRequest& request);

private:
    // The tests' access, the diagnostics, and the steps the operations share, each beside its
    // users: wrapper/DisplayDetails.h, video/FeatureExchange.h, wrapper/Displays.cpp,
    // display/OutputFormat.cpp.
    friend class WrapperTestAccess;
    friend class Diagnostics;
    friend struct DisplayWalk;
    friend struct RecordExchange;
    friend struct DisplayInventory;
    friend struct EncodingSet;

    using DisplayRow = std::vector<_vkl_display_output_handle_t*>;
    using AttachedDisplayList = std::pmr::vector<std::pair<std::uint32_t, _vkl_display_properties_t>>;
    using DisplayDetailsList = std::pmr::vector<DisplayDetails>;

    _vkl_result_t GetAdaptersHandles();
    static LUID Convert(const AdapterLuid& luid);
    std::u16string GetDriverVersion(const _vkl_device_adapter_properties_t& properties) const;
    AttachedDisplayList
    GetAttachedDisplaysProperties(std::uint32_t adapterIndex,
                                  std::pmr::memory_resource* memory = std::pmr::new_delete_resource());
    DisplayDetailsList GetAttachedDisplaysDetails(std::uint32_t adapterIndex,
                                                  std::pmr::memory_resource* memory = std::pmr::new_delete_resource());
    static bool IsBkltOrOpstSupported(_vkl_display_output_handle_t* display, vkl_power_optimization_plan_t powerPlan,
                                      vkl_power_source_t powerSource);

    static std::uint32_t BPCToColorDepth(OverrideOutputBPCValues outputBPC);
    static OverrideOutputBPCValues ColorDepthToBPC(std::uint32_t colorDepth);
    static OverrideOutputEncodingValues ColorModelToEncoding(std::uint32_t colorModel);
    static std::uint32_t EncodingToColorModel(OverrideOutputEncodingValues encoding);
    static std::uint32_t GetDefaultColorDepth(const _vkl_get_set_wire_format_config_t& wireFormatConfig,
                                              std::uint32_t colorModel);

    template <vkl_video_processing_feature_t N, class InfoT, class T>
    _vkl_result_t GetVideoStructures(_vkl_device_adapter_handle_t* adapterHandle, bool isSet,
                                     std::shared_ptr<InfoT>& info, std::shared_ptr<T>& value,
                                     _vkl_video_processing_feature_getset_t* getSet,
                                     std::pmr::memory_resource* memory = std::pmr::new_delete_resource());
    template <class T>
    static bool InRange(T value, const T& min, const T& max);
    _vkl_result_t GetSetFilmModeDetection(_vkl_device_adapter_handle_t* adapterHandle, bool isSet,
                                          FilmModeDetectionValues& values);
    _vkl_result_t GetSetNoiseReduction(_vkl_device_adapter_handle_t* adapterHandle, bool isSet,
                                       NoiseReductionValues& values);
    _vkl_result_t GetSetSharpness(_vkl_device_adapter_handle_t* adapterHandle, bool isSet, SharpnessValues& values);
    _vkl_result_t GetSetAdaptiveContrastEnhancement(_vkl_device_adapter_handle_t* adapterHandle, bool isSet,
                                                    AdaptiveContrastEnhancementValues& values);
    _vkl_result_t GetSetStandardColorCorrection(_vkl_device_adapter_handle_t* adapterHandle, bool isSet,
                                                StandardColorCorrectionValues& values);
    _vkl_result_t GetSetTotalColorCorrection(_vkl_device_adapter_handle_t* adapterHandle, bool isSet,
                                             TotalColorCorrectionValues& values);
    _vkl_result_t GetSetSkinToneEnhancement(_vkl_device_adapter_handle_t* adapterHandle, bool isSet,
                                            SkinToneEnhancementValues& values);
    bool GetSetVideoSettings(std::uint32_t adapterIndex, VideoSettingsRequest& request, bool getSetAllSettings);

    _vkl_api_handle_t* apiHandle_ = nullptr;
    std::vector<std::optional<DisplayRow>> displayHandles_;
    std::vector<_vkl_device_adapter_handle_t*> adapterHandles_;
    std::vector<DisplayListingFailure> displayListingFailures_;
    std::uint64_t load_ = 0;
};

} // namespace VorkalApi
