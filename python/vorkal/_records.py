"""The records of the C interface as dataclasses, each the one statement of its layout on the
Python side: a record's ctypes structure is built from its fields' annotations (see `record`).
"""
import ctypes
import dataclasses
import enum
import math
import operator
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
    DOCUMENT = 6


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


# BEGIN GENERATED: features (scripts/generate-bindings.py)
class VideoFeature(enum.IntEnum):
    FILM_MODE_DETECTION = 0
    NOISE_REDUCTION = 1
    SHARPNESS = 2
    ADAPTIVE_CONTRAST_ENHANCEMENT = 3
    SUPER_RESOLUTION = 4
    STANDARD_COLOR_CORRECTION = 5
    TOTAL_COLOR_CORRECTION = 6
    SKIN_TONE_ENHANCEMENT = 7
# END GENERATED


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


# ---- Checks: a value the C field cannot hold raises before any C call ----------------------

_LIMITS = {ctypes.c_uint32: (0, 0xFFFFFFFF), ctypes.c_int32: (-0x80000000, 0x7FFFFFFF)}


def _name_of(value):
    return type(value).__name__


def integer(value, where, low=0, high=0xFFFFFFFF):
    """`value` as an int from `low` to `high`: TypeError for a value that is no integer,
    OverflowError for one outside the range (ctypes would keep its low 32 bits)."""
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError("%s must be an integer, not %s" % (where, _name_of(value))) from None
    if not low <= number <= high:
        raise OverflowError("%s must be from %d to %d, not %d" % (where, low, high, number))
    return number


def flag(value, where):
    """A boolean field or argument: True, False, 1 or 0."""
    if isinstance(value, int):
        if value in (0, 1):
            return int(value)
        raise ValueError("%s must be True or False, not %d" % (where, value))
    raise TypeError("%s must be a bool, not %s" % (where, _name_of(value)))


FLOAT_MAX = 3.4028234663852886e38  # the largest finite C float


def real(value, where):
    """A float field: a number a C float holds, an infinity or NaN (a finite number beyond the
    float's range would become an infinity)."""
    if not isinstance(value, (int, float)) or isinstance(value, bool):
        raise TypeError("%s must be a number, not %s" % (where, _name_of(value)))
    number = float(value)
    if math.isfinite(number) and abs(number) > FLOAT_MAX:
        raise OverflowError("%s must be within +-%.8g for a C float, not %r" % (where, FLOAT_MAX, value))
    return number


def member(value, kind, where):
    """An enumeration field: a member of `kind` or the value of one; for a set of flags, any
    combination of its flags."""
    if isinstance(value, enum.Enum) and not isinstance(value, kind):
        raise TypeError("%s must be a %s, not %s.%s" % (where, kind.__name__, _name_of(value), value.name))
    number = integer(value, where, -0x80000000, 0xFFFFFFFF)
    if issubclass(kind, enum.Flag):
        every = 0
        for known in kind:
            every |= known.value
        if number < 0 or number & ~every:
            raise ValueError("%s: %d is not a combination of %s" % (where, number, ", ".join(
                "%s.%s" % (kind.__name__, known.name) for known in kind if known.value)))
    elif number not in kind._value2member_map_:
        raise ValueError("%s: %d is not a %s (%s)" % (where, number, kind.__name__, ", ".join(
            "%s.%s = %d" % (kind.__name__, known.name, known.value) for known in kind)))
    return number


def instance(value, cls, where):
    """`value` itself when it is a `cls`: a TypeError names what was wanted otherwise."""
    if not isinstance(value, cls):
        wanted = cls.__name__.lstrip("_")
        if cls.__module__.startswith("vorkal"):
            wanted = "vorkal." + wanted
        raise TypeError("%s must be a %s, not %s" % (where, wanted, _name_of(value)))
    return value


# ---- Each record's conversion, written once per class ---------------------------------------

class _Members(dict):
    """An enumeration's members by value, in one lookup; a value none has (a combination of
    flags, or a value a newer library added) is made by the enumeration and kept."""

    def __init__(self, kind):
        super().__init__((known.value, known) for known in kind)
        self.kind = kind

    def __missing__(self, number):
        made = self[number] = self.kind(number)
        return made


def _converters(cls, hints, sized):
    """The source of cls's three conversions, compiled once: _fill(struct, value, where) checks
    every field of `value` and writes it into `struct` (a nested record in place), _to_c(value,
    where) gives a new structure, its size set, and _from_c(struct) the record of a structure."""
    names = {"cls": cls, "C": cls._c, "SIZE": ctypes.sizeof(cls._c), "integer": integer, "flag": flag,
             "real": real, "member": member, "instance": instance}
    fill = ["def _fill(s, v, where):"]
    made = []
    for number, f in enumerate(dataclasses.fields(cls)):
        kind, c_type = _python_type(hints[f.name]), _c_type(hints[f.name])
        here = "where + %r" % ("." + f.name)
        value = "v.%s" % f.name
        if dataclasses.is_dataclass(kind):
            names["K%d" % number] = kind
            fill.append("    K%d._fill(s.%s, instance(%s, K%d, %s), %s)" % (number, f.name, value, number, here, here))
            made.append("K%d._from_c(s.%s)" % (number, f.name))
            continue
        fill.append("    x = %s" % value)
        if kind is bool:
            check = "(1 if x else 0) if x.__class__ is bool else flag(x, %s)" % here
            made.append("s.%s != 0" % f.name)
        elif kind is float:
            check = "x if x.__class__ is float and -%r <= x <= %r else real(x, %s)" % (FLOAT_MAX, FLOAT_MAX, here)
            made.append("s.%s" % f.name)
        elif isinstance(kind, type) and issubclass(kind, enum.Enum):
            names["K%d" % number] = kind
            names["E%d" % number] = _Members(kind)
            if issubclass(kind, enum.Flag):
                every = 0
                for known in kind:
                    every |= known.value
                fast = "x.__class__ is K%d and not x & %d" % (number, ~every)
            else:
                fast = "x.__class__ is K%d" % number
            check = "x if %s else member(x, K%d, %s)" % (fast, number, here)
            made.append("E%d[s.%s]" % (number, f.name))
        elif kind is int:
            low, high = _LIMITS[c_type]
            check = "x if x.__class__ is int and %d <= x <= %d else integer(x, %s, %d, %d)" % (
                low, high, here, low, high)
            made.append("s.%s" % f.name)
        else:  # a fixed text of bytes: ctypes checks its length
            names["K%d" % number] = kind
            check = "instance(x, K%d, %s)" % (number, here)
            made.append("s.%s" % f.name)
        fill.append("    s.%s = %s" % (f.name, check))
    if len(fill) == 1:
        fill.append("    pass")
    to_c = ["def _to_c(v, where):",
            "    s = C()"] + (["    s.size = SIZE"] if sized else []) + [
            "    _fill(s, instance(v, cls, where), where)",
            "    return s"]
    from_c = ["def _from_c(s):", "    return cls(%s)" % ", ".join(made)]
    new_c = ["def _new_c():", "    s = C()"] + (["    s.size = SIZE"] if sized else []) + ["    return s"]
    source = "\n".join(fill + to_c + from_c + new_c) + "\n"
    exec(compile(source, "<vorkal record %s>" % cls.__name__, "exec"), names)
    for function in ("_fill", "_to_c", "_from_c", "_new_c"):
        setattr(cls, function, staticmethod(names[function]))


ROOM = 8  # the records a list of the C library gets room for at first


def record(sized):
    """Builds cls._c, the C structure of a dataclass: one field per dataclass field, in order,
    after the leading byte size when `sized` (the records a call takes by address), and the
    record's conversions to and from it (see _converters)."""

    def build(cls):
        cls = dataclasses.dataclass(cls)
        hints = get_type_hints(cls, include_extras=True)
        fields = [("size", ctypes.c_uint32)] if sized else []
        fields += [(f.name, _c_type(hints[f.name])) for f in dataclasses.fields(cls)]
        cls._c = type(cls.__name__ + "_c", (ctypes.Structure,), {"_fields_": fields})
        cls._size = ctypes.sizeof(cls._c)
        cls._room_c = cls._c * ROOM
        _converters(cls, hints, sized)
        return cls

    return build


def _new(cls):
    return dataclasses.field(default_factory=cls)


# ---- Results --------------------------------------------------------------------------------
# BEGIN GENERATED: records "Results" (scripts/generate-bindings.py)


@record(sized=True)
class LastError:
    """The calling thread's last failure: the range error or the refused profile document of its
    last call when that call ended in one, else the last failure the library logged on this
    thread during its last call (the library's own step that failed, e.g. "IsBkltOrOpstSupported"
    inside a DPST read)."""

    result: Annotated[Result, ctypes.c_int32] = Result.OK
    code: U32 = 0
    feature: I32 = -1


# END GENERATED


@dataclasses.dataclass
class VendorLibrary:
    source: VendorLibrarySource
    requested_path: str
    loaded_file: str


# ---- Inventory ------------------------------------------------------------------------------
# BEGIN GENERATED: records "Inventory" (scripts/generate-bindings.py)


@record(sized=False)
class Luid:
    low_part: U32 = 0
    high_part: U32 = 0


@record(sized=True)
class _AdapterRecord:
    """One graphics adapter. Its texts come from vorkal_adapter_name and
    vorkal_adapter_driver_version, by its position in the kept list."""

    adapter_index: U32 = 0
    adapter_id: Luid = _new(Luid)
    device_id: U32 = 0
    vendor_id: U32 = 0
    revision_id: U32 = 0
    has_driver_version: bool = False
    has_name: bool = False
    is_graphics_device: bool = False
    supported_subfunction_flags: Annotated[SupportedFunctions, ctypes.c_uint32] = SupportedFunctions(0)


@record(sized=True)
class Display:
    adapter_index: U32 = 0
    adapter_id: Luid = _new(Luid)
    target_id: U32 = 0
    display_output_type: U32 = 0
    protocol_converter_output: U32 = 0
    protocol_converter_type: U32 = 0
    attached_display_mux_type: U32 = 0
    is_display_active: bool = False
    is_display_attached: bool = False


# END GENERATED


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


_FUNCTIONS = _Members(SupportedFunctions)


def adapter(s, driver_version, name):
    """The Adapter of a C adapter record, with its texts."""
    return Adapter(s.adapter_index, Luid._from_c(s.adapter_id), s.device_id, s.vendor_id, s.revision_id,
                   driver_version, name, s.is_graphics_device != 0, _FUNCTIONS[s.supported_subfunction_flags])


# ---- Power features -------------------------------------------------------------------------
# BEGIN GENERATED: records "Power features" (scripts/generate-bindings.py)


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
    dpst_info: DpstInfo = _new(DpstInfo)


@record(sized=True)
class LaceSettingRequest:
    is_set: bool = False
    enable: bool = False


# END GENERATED


# ---- Scaling and output format --------------------------------------------------------------
# BEGIN GENERATED: records "Scaling and output format" (scripts/generate-bindings.py)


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


# END GENERATED


# ---- Video processing -----------------------------------------------------------------------
# BEGIN GENERATED: records "Video processing" (scripts/generate-bindings.py)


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


# END GENERATED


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
    NOT_TAKEN = 7
    DISPLAYS_UNKNOWN = 8


class AdapterMatch(enum.IntEnum):
    """How a wanted adapter found the machine's (vorkal_adapter_match)."""

    NONE = 0
    EXACT = 1
    BY_IDS = 2


class TopologyChangeKind(enum.IntEnum):
    ADAPTER_ADDED = 0
    ADAPTER_REMOVED = 1
    DISPLAY_ATTACHED = 2
    DISPLAY_REMOVED = 3
    DISPLAY_CHANGED = 4


# BEGIN GENERATED: records "Settings profiles" (scripts/generate-bindings.py)


@record(sized=True)
class Setting:
    """One setting with its adapter's identity (by which adapters are matched: vorkal_adapter_match)
    and, for a display's, the target id."""

    vendor_id: U32 = 0
    device_id: U32 = 0
    revision_id: U32 = 0
    ordinal: U32 = 0
    adapter_name: Annotated[bytes, ctypes.c_char * 697] = b""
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
    named: U32 = 0


@record(sized=True)
class SettingResult:
    """A difference (diff) or the outcome of its set (apply), as the library judges it; `value`
    the current value or the one read back, when has_value; `expected` what the set sends by its
    operation's rules, when has_expected; the library's failure when has_failure; how the wanted
    adapter was matched (adapter_match, and match_differences for BY_IDS)."""

    state: Annotated[SettingState, ctypes.c_int32] = SettingState.DIFFERS
    wanted: Setting = _new(Setting)
    has_value: bool = False
    value: Setting = _new(Setting)
    failure_code: U32 = 0
    has_expected: bool = False
    expected: Setting = _new(Setting)
    has_failure: bool = False
    failure_operation: Annotated[bytes, ctypes.c_char * 64] = b""
    failure_description: Annotated[bytes, ctypes.c_char * 256] = b""
    warning_count: U32 = 0
    adapter_match: Annotated[AdapterMatch, ctypes.c_int32] = AdapterMatch.NONE
    match_differences: Annotated[bytes, ctypes.c_char * 256] = b""


# END GENERATED
# BEGIN GENERATED: records "Watching the displays" (scripts/generate-bindings.py)


@record(sized=True)
class TopologyChange:
    kind: Annotated[TopologyChangeKind, ctypes.c_int32] = TopologyChangeKind.ADAPTER_ADDED
    adapter: _AdapterRecord = _new(_AdapterRecord)
    display: Display = _new(Display)
    previous: Display = _new(Display)


# END GENERATED
