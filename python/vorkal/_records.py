"""The records of the C interface as dataclasses, each the one statement of its layout on the
Python side: a record's ctypes structure is built from its fields' annotations (see `record`).
"""
import ctypes
import dataclasses
import enum
from typing import Annotated, Optional, get_args, get_origin, get_type_hints

U32 = Annotated[int, ctypes.c_uint32]
I32 = Annotated[int, ctypes.c_int32]


class Result(enum.IntEnum):
    OK = 0
    FAILED = 1
    RANGE = 2
    NO_ROOM = 3
    OUT_OF_MEMORY = 4
    INVALID_ARGUMENT = 5


class SupportedFunctions(enum.IntFlag):
    DISPLAY = 1
    THREE_D = 2
    MEDIA = 4


class PowerFeature(enum.IntFlag):
    FBC = 1
    PSR = 2
    DPST = 4
    LRR = 8
    LACE = 16


class PowerSource(enum.IntEnum):
    AC = 0
    DC = 1


class PowerPlan(enum.IntEnum):
    BALANCED = 0
    HIGH_PERFORMANCE = 1
    POWER_SAVER = 2


class DpstRequestType(enum.IntEnum):
    GET_ALL = 0
    SET_DPST = 1
    SET_EPSM = 2
    SET_LEVEL = 3


class ScalingType(enum.IntFlag):
    NONE = 0
    IDENTITY = 1
    CENTERED = 2
    STRETCHED = 4
    ASPECT_RATIO_CENTERED_MAX = 8
    CUSTOM = 16


class OutputBpc(enum.IntFlag):
    NONE = 0
    COLOR_DEPTH_FLAG1 = 2
    COLOR_DEPTH_FLAG2 = 4
    COLOR_DEPTH_FLAG4 = 8
    COLOR_DEPTH_FLAG8 = 16


class OutputEncoding(enum.IntFlag):
    NONE = 0
    COLOR_MODEL0 = 2
    COLOR_MODEL1 = 4
    COLOR_MODEL2 = 8
    COLOR_MODEL3 = 16


class VideoFeature(enum.IntEnum):
    FILM_MODE_DETECTION = 0
    NOISE_REDUCTION = 1
    SHARPNESS = 2
    ADAPTIVE_CONTRAST_ENHANCEMENT = 3
    SUPER_RESOLUTION = 4
    STANDARD_COLOR_CORRECTION = 5
    TOTAL_COLOR_CORRECTION = 6
    SKIN_TONE_ENHANCEMENT = 7


class VendorLibrarySource(enum.IntEnum):
    NOT_LOADED = 0
    DEFAULT_NAME = 1
    RUNTIME_PATH = 2


def _c_type(hint):
    if get_origin(hint) is Annotated:
        return get_args(hint)[1]
    if hint is bool:
        return ctypes.c_int32
    if hint is float:
        return ctypes.c_float
    if dataclasses.is_dataclass(hint):
        return hint._c
    raise TypeError("no C type for %r" % (hint,))


def _python_type(hint):
    return get_args(hint)[0] if get_origin(hint) is Annotated else hint


def record(sized):
    """Builds cls._c, the C structure of a dataclass: one field per dataclass field, in order,
    after the leading byte size when `sized` (the records a call takes by address)."""

    def build(cls):
        cls = dataclasses.dataclass(cls)
        hints = get_type_hints(cls, include_extras=True)
        fields = [("size", ctypes.c_uint32)] if sized else []
        fields += [(f.name, _c_type(hints[f.name])) for f in dataclasses.fields(cls)]
        cls._c = type(cls.__name__ + "_c", (ctypes.Structure,), {"_fields_": fields})
        cls._hints = hints
        return cls

    return build


def to_c(value):
    """The C structure of a record value, its size set."""
    cls = type(value)
    out = cls._c()
    if any(name == "size" for name, _ in cls._c._fields_):
        out.size = ctypes.sizeof(cls._c)
    for f in dataclasses.fields(cls):
        item = getattr(value, f.name)
        setattr(out, f.name, to_c(item) if dataclasses.is_dataclass(item) else item)
    return out


def from_c(cls, struct):
    """The record value of a C structure."""
    values = {}
    for f in dataclasses.fields(cls):
        kind = _python_type(cls._hints[f.name])
        item = getattr(struct, f.name)
        if dataclasses.is_dataclass(kind):
            values[f.name] = from_c(kind, item)
        else:
            values[f.name] = kind(item)
    return cls(**values)


# ---- Inventory ------------------------------------------------------------------------------


@record(sized=False)
class Luid:
    low_part: U32 = 0
    high_part: U32 = 0


@record(sized=True)
class _AdapterRecord:
    adapter_index: U32 = 0
    adapter_id: Luid = dataclasses.field(default_factory=Luid)
    device_id: U32 = 0
    vendor_id: U32 = 0
    revision_id: U32 = 0
    has_driver_version: bool = False
    has_name: bool = False
    is_graphics_device: bool = False
    supported_subfunction_flags: Annotated[SupportedFunctions, ctypes.c_uint32] = SupportedFunctions(0)


@dataclasses.dataclass
class Adapter:
    """One graphics adapter; the texts are None when the adapter reports none."""

    adapter_index: int
    adapter_id: Luid
    device_id: int
    vendor_id: int
    revision_id: int
    driver_version: Optional[str]
    name: Optional[str]
    is_graphics_device: bool
    supported_subfunction_flags: SupportedFunctions


@record(sized=True)
class Display:
    adapter_index: U32 = 0
    adapter_id: Luid = dataclasses.field(default_factory=Luid)
    target_id: U32 = 0
    display_output_type: U32 = 0
    protocol_converter_output: U32 = 0
    protocol_converter_type: U32 = 0
    attached_display_mux_type: U32 = 0
    is_display_active: bool = False
    is_display_attached: bool = False


# ---- Power features -------------------------------------------------------------------------


@record(sized=True)
class PowerOptimizationSettings:
    fbc: bool = False
    psr: bool = False
    dpst: bool = False
    lrr: bool = False
    drrs: bool = False
    lace: bool = False


@record(sized=True)
class PowerSettingsRequest:
    is_set: bool = False
    setting: Annotated[PowerFeature, ctypes.c_uint32] = PowerFeature.FBC
    power_source: Annotated[PowerSource, ctypes.c_int32] = PowerSource.AC
    power_plan: Annotated[PowerPlan, ctypes.c_int32] = PowerPlan.BALANCED
    enable: bool = False


@record(sized=False)
class DpstInfo:
    min_level: U32 = 0
    max_level: U32 = 0
    level: U32 = 0
    epsm_supported: bool = False
    epsm_enable: bool = False
    opst_supported: bool = False


@record(sized=True)
class DpstSettingRequest:
    request_type: Annotated[DpstRequestType, ctypes.c_int32] = DpstRequestType.GET_ALL
    power_source: Annotated[PowerSource, ctypes.c_int32] = PowerSource.AC
    power_plan: Annotated[PowerPlan, ctypes.c_int32] = PowerPlan.BALANCED
    dpst_enable: bool = False
    dpst_info: DpstInfo = dataclasses.field(default_factory=DpstInfo)


@record(sized=True)
class LaceSettingRequest:
    is_set: bool = False
    enable: bool = False


# ---- Scaling and output format --------------------------------------------------------------


@record(sized=True)
class DisplayScalingValues:
    scaling_type: Annotated[ScalingType, ctypes.c_uint32] = ScalingType.NONE
    enable: bool = False
    custom_scaling_x: U32 = 0
    custom_scaling_y: U32 = 0
    hardware_mode_set: bool = False


@record(sized=True)
class OverrideOutputFormatValues:
    supported_bpc: Annotated[OutputBpc, ctypes.c_int32] = OutputBpc.NONE
    supported_encoding: Annotated[OutputEncoding, ctypes.c_int32] = OutputEncoding.NONE
    output_bpc: Annotated[OutputBpc, ctypes.c_int32] = OutputBpc.NONE
    output_encoding: Annotated[OutputEncoding, ctypes.c_int32] = OutputEncoding.NONE


# ---- Video processing -----------------------------------------------------------------------


@record(sized=False)
class FilmModeDetectionValues:
    enable: bool = False


@record(sized=False)
class NoiseReductionValues:
    enable: bool = False
    auto_detect: bool = False
    level: U32 = 0


@record(sized=False)
class SharpnessValues:
    enable: bool = False
    value: U32 = 0


@record(sized=False)
class AdaptiveContrastEnhancementValues:
    enable: bool = False
    coexistence: bool = False
    value: U32 = 0


@record(sized=False)
class StandardColorCorrectionValues:
    enable: bool = False
    brightness: float = 0.0
    contrast: float = 0.0
    hue: float = 0.0
    saturation: float = 0.0


@record(sized=False)
class TotalColorCorrectionValues:
    enable: bool = False
    red: U32 = 0
    green: U32 = 0
    blue: U32 = 0
    cyan: U32 = 0
    magenta: U32 = 0
    yellow: U32 = 0


@record(sized=False)
class SkinToneEnhancementValues:
    enable: bool = False
    value: U32 = 0


def _new(cls):
    return dataclasses.field(default_factory=cls)


@record(sized=True)
class VideoSettingsRequest:
    is_set: bool = False
    setting: Annotated[VideoFeature, ctypes.c_int32] = VideoFeature.FILM_MODE_DETECTION
    film_mode_detection: FilmModeDetectionValues = _new(FilmModeDetectionValues)
    noise_reduction: NoiseReductionValues = _new(NoiseReductionValues)
    sharpness: SharpnessValues = _new(SharpnessValues)
    adaptive_contrast_enhancement: AdaptiveContrastEnhancementValues = _new(AdaptiveContrastEnhancementValues)
    standard_color_correction: StandardColorCorrectionValues = _new(StandardColorCorrectionValues)
    total_color_correction: TotalColorCorrectionValues = _new(TotalColorCorrectionValues)
    skin_tone_enhancement: SkinToneEnhancementValues = _new(SkinToneEnhancementValues)


@record(sized=True)
class LastError:
    result: Annotated[Result, ctypes.c_int32] = Result.OK
    code: U32 = 0
    feature: I32 = -1


@dataclasses.dataclass
class VendorLibrary:
    source: VendorLibrarySource
    requested_path: str
    loaded_file: str


# ---- Settings profiles and the topology watch ---------------------------------------------


class SettingKind(enum.IntEnum):
    POWER_FEATURE = 0
    DPST_ENABLE = 1
    DPST_LEVEL = 2
    DPST_EPSM = 3
    LACE = 4
    VIDEO = 5
    SCALING = 6
    OUTPUT_FORMAT = 7


class SettingState(enum.IntEnum):
    DIFFERS = 0
    APPLIED = 1
    ADJUSTED = 2
    FAILED = 3
    NOT_SUPPORTED = 4
    ADAPTER_NOT_PRESENT = 5
    DISPLAY_NOT_PRESENT = 6


class TopologyChangeKind(enum.IntEnum):
    ADAPTER_ADDED = 0
    ADAPTER_REMOVED = 1
    DISPLAY_ATTACHED = 2
    DISPLAY_REMOVED = 3
    DISPLAY_CHANGED = 4


@record(sized=True)
class Setting:
    """One setting of a profile, with its adapter's identity and, for a display's, the target id."""

    vendor_id: U32 = 0
    device_id: U32 = 0
    revision_id: U32 = 0
    ordinal: U32 = 0
    adapter_name: Annotated[bytes, ctypes.c_char * 232] = b""  # UTF-8
    has_display: bool = False
    target_id: U32 = 0
    kind: Annotated[SettingKind, ctypes.c_int32] = SettingKind.POWER_FEATURE
    feature: Annotated[PowerFeature, ctypes.c_uint32] = PowerFeature.FBC
    power_plan: Annotated[PowerPlan, ctypes.c_int32] = PowerPlan.BALANCED
    power_source: Annotated[PowerSource, ctypes.c_int32] = PowerSource.AC
    video_feature: Annotated[VideoFeature, ctypes.c_int32] = VideoFeature.FILM_MODE_DETECTION
    enable: bool = False
    level: U32 = 0
    video: VideoSettingsRequest = _new(VideoSettingsRequest)
    scaling: DisplayScalingValues = _new(DisplayScalingValues)
    output_format: OverrideOutputFormatValues = _new(OverrideOutputFormatValues)


@record(sized=True)
class SettingResult:
    """A difference (diff) or the outcome of its set (apply); `value` the current value or the
    one read back, when has_value."""

    state: Annotated[SettingState, ctypes.c_int32] = SettingState.DIFFERS
    wanted: Setting = _new(Setting)
    has_value: bool = False
    value: Setting = _new(Setting)
    failure_code: U32 = 0


@record(sized=True)
class TopologyChange:
    kind: Annotated[TopologyChangeKind, ctypes.c_int32] = TopologyChangeKind.ADAPTER_ADDED
    adapter: _AdapterRecord = _new(_AdapterRecord)
    display: Display = _new(Display)
    previous: Display = _new(Display)
