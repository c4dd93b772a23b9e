"""Display and video settings of graphics adapters, over the Vorkal C library.

    import vorkal
    with vorkal.Wrapper() as wrapper:          # opens the vendor context, closes it at the end
        adapters = wrapper.get_adapters_info()
        displays = wrapper.get_displays_info()
        caps = wrapper.get_power_optimization_caps(adapters[0].adapter_index)

Every failure raises a VorkalError (a subclass per result) carrying the result, and the
thread's last failure: the operation, the vendor result code and the message. A misuse raises
before any call of the C library: TypeError for an argument or a record field of the wrong
type (a record where another is wanted, a Profile for a Wrapper), OverflowError for an integer
a 32-bit field cannot hold, ValueError for a value that is not one of its enumeration's, and for
any use of a Wrapper, Profile or TopologyWatch after its close(). A Wrapper is used by one
thread at a time.
"""
import ctypes
import json
import os

from . import _native
from ._records import (  # noqa: F401  (the public records and enumerations)
    AdaptiveContrastEnhancementValues, Adapter, AdapterMatch, DisplayScalingValues, Display, DpstInfo, DpstRequestType,
    DpstSettingRequest, FilmModeDetectionValues, LaceSettingRequest, Luid, NoiseReductionValues, OutputBpc,
    OutputEncoding, OverrideOutputFormatValues, PowerFeature, PowerOptimizationSettings, PowerPlan,
    PowerSettingsRequest, PowerSource, Result, ScalingType, Setting, SettingKind, SettingResult, SettingState,
    SharpnessValues, SkinToneEnhancementValues, StandardColorCorrectionValues, SupportedFunctions, TopologyChange,
    TopologyChangeKind, TotalColorCorrectionValues, VendorLibrary, VendorLibrarySource, VideoFeature,
    VideoSettingsRequest)
from . import _records

__version__ = "2.0.0"

_lib = _native.declare(_native.load())
_bare = _native.unconverted(_lib)  # for arguments checked here already (see _native.unconverted)
_byref = ctypes.byref


class VorkalError(Exception):
    """A call of the C library that did not succeed."""

    def __init__(self, result, operation="", code=0, message="", feature=None):
        self.result = Result(result)
        self.operation = operation
        self.code = code
        self.message = message
        self.feature = feature  # the video feature asked for, for a range error of one feature
        text = "%s failed (%s)" % (operation or "the call", self.result.name)
        if code:
            text += ", code 0x%08X" % code
        if message:
            text += ": " + message
        super().__init__(text)


class OperationFailed(VorkalError):
    pass


class RangeError(VorkalError):
    pass


class NoRoom(VorkalError):
    pass


class OutOfMemory(VorkalError):
    pass


class InvalidArgument(VorkalError):
    pass


class DocumentError(VorkalError):
    """A profile document that cannot be read or written, or is not one: `message` says why,
    naming the file and the place."""


_ERRORS = {Result.FAILED: OperationFailed, Result.RANGE: RangeError, Result.NO_ROOM: NoRoom,
           Result.OUT_OF_MEMORY: OutOfMemory, Result.INVALID_ARGUMENT: InvalidArgument,
           Result.DOCUMENT: DocumentError}


def _index(value, where):
    """An index or target id argument: 0 to 2^32 - 1."""
    if value.__class__ is int and 0 <= value <= 0xFFFFFFFF:
        return value
    return _records.integer(value, where)


def _utf8(text, where, path=False):
    """A text argument in UTF-8, zero-terminated by ctypes: a path may also be os.PathLike."""
    if path:
        try:
            text = os.fspath(text)
        except TypeError:
            raise TypeError("%s must be a str or os.PathLike, not %s" % (where, type(text).__name__)) from None
        if isinstance(text, bytes):
            text = os.fsdecode(text)
    elif not isinstance(text, str):
        raise TypeError("%s must be a str, not %s" % (where, type(text).__name__))
    if "\0" in text:
        raise ValueError("%s holds a zero character, which would end it early" % where)
    return text.encode("utf-8")


class _Texts:
    """Reads texts of the C library one after another into one buffer, each in one call when it
    fits (most do), else again into a buffer of the size the call answered."""

    __slots__ = ("buffer", "room", "needed", "pointer")

    def __init__(self, room=256):
        self.buffer, self.room = ctypes.create_string_buffer(room), room
        self.needed = ctypes.c_uint32(0)
        self.pointer = _byref(self.needed)

    def read(self, function, *arguments):
        if not function(*arguments, self.buffer, self.room, self.pointer):  # VORKAL_OK
            return self.buffer.value.decode("utf-8")
        return self.again(function, arguments)

    def at(self, function, handle, position):
        """read(function, handle, position), without packing the arguments."""
        if not function(handle, position, self.buffer, self.room, self.pointer):
            return self.buffer.value.decode("utf-8")
        return self.again(function, (handle, position))

    def again(self, function, arguments):
        while True:
            room = self.needed.value
            if room > self.room:
                self.room, self.buffer = room, ctypes.create_string_buffer(room)
            result = function(*arguments, self.buffer, self.room, self.pointer)
            if result == Result.OK:
                return self.buffer.value.decode("utf-8")
            if result != Result.NO_ROOM:
                _raise(result)


def _text(function, *arguments):
    """A text of the C library."""
    return _Texts().read(function, *arguments)


_ROOM = _records.ROOM  # records a list gets room for at first: most lists fit, in one call


_OK, _FAILED, _NO_ROOM = int(Result.OK), int(Result.FAILED), int(Result.NO_ROOM)  # an enum member's look-up costs


def _copy_list(function, arguments, cls, operation, empty_fails=True):
    """The C records of a list of the C library, in one call when the list fits the first room,
    else copied again into room for its count (a kept list is copied without being made again).
    A failure of an empty list gives [] unless `empty_fails`."""
    count = ctypes.c_uint32(0)
    items = cls._room_c()
    items[0].size = cls._size
    result = function(*arguments, items, _ROOM, _byref(count))
    while result == _NO_ROOM:
        room = max(count.value, 1)
        items = (cls._c * room)()
        items[0].size = cls._size
        result = function(*arguments, items, room, _byref(count))
    if result:
        if result == _FAILED and not empty_fails:
            return []
        _raise(result, operation)
    return items[:count.value]


def _records_of(function, arguments, cls, operation):
    convert = cls._from_c
    return [convert(item) for item in _copy_list(function, arguments, cls, operation)]


def last_error():
    """The calling thread's last failure as a VorkalError, or None when there is none."""
    error = _records.LastError._c(size=ctypes.sizeof(_records.LastError._c))
    if _lib.vorkal_last_error(ctypes.byref(error)) != Result.OK or error.result == Result.OK:
        return None
    return _ERRORS.get(error.result, VorkalError)(
        error.result, _text(_lib.vorkal_last_error_operation), error.code, _text(_lib.vorkal_last_error_message),
        VideoFeature(error.feature) if error.feature >= 0 else None)


def clear_last_error():
    _lib.vorkal_clear_last_error()


def _raise(result, operation=""):
    error = last_error() if result in (Result.FAILED, Result.RANGE, Result.DOCUMENT) else None
    if error is None or error.result != result:
        error = _ERRORS.get(result, VorkalError)(result, operation)
    raise error


def _check(result, operation=""):
    if result != Result.OK:
        _raise(result, operation)


def version():
    """The version of the loaded C library."""
    return _lib.vorkal_version().decode("ascii")


def set_runtime_path(path):
    """The full path of the vendor library file the next load takes."""
    _check(_lib.vorkal_set_runtime_path(_utf8(path, "path", path=True)), "vklSetRuntimePath")


def simulate(scenario, simulator=None):
    """The next load takes the simulated VorkalLib (by default the one installed with this
    package, or the file VORKAL_SIM_LIBRARY names) playing the scenario file `scenario`."""
    scenario = _utf8(scenario, "scenario", path=True).decode("utf-8")
    simulator = _native.simulator_path() if simulator is None else simulator
    if not simulator:
        raise FileNotFoundError("no simulated VorkalLib installed with the package; set VORKAL_SIM_LIBRARY")
    set_runtime_path(simulator)
    os.environ["VORKAL_SIM_SCENARIO"] = scenario


# ---- Log ----------------------------------------------------------------------------------

def log_info(message):
    _check(_lib.vorkal_log_info(_utf8(message, "message")))


def log_error(message):
    _check(_lib.vorkal_log_error(_utf8(message, "message")))


def set_log_file_path(path):
    _check(_lib.vorkal_set_log_file_path(_utf8(path, "path", path=True)))


_log_callback = None  # kept alive while the C library holds it


def set_log_callback(callback):
    """callback(line: str) receives each line the library logs; None removes it. An exception
    it raises is printed by ctypes and does not reach the library."""
    global _log_callback
    if callback is not None and not callable(callback):
        raise TypeError("callback must be callable or None, not %s" % type(callback).__name__)
    if callback is None:
        _check(_lib.vorkal_set_log_callback(_native.LOG_CALLBACK(), None))
        _log_callback = None
        return
    keeper = _native.LOG_CALLBACK(lambda context, line: callback(line.decode("utf-8", "replace")))
    _check(_lib.vorkal_set_log_callback(keeper, None))
    _log_callback = keeper


# ---- Diagnostics --------------------------------------------------------------------------

def library_version():
    return _text(_lib.vorkal_library_version)


def platform_name():
    return _text(_lib.vorkal_platform_name)


def vendor_library():
    """How the vendor library now loaded was found."""
    source = ctypes.c_int32(0)
    _check(_lib.vorkal_vendor_library_source(ctypes.byref(source)))
    return VendorLibrary(VendorLibrarySource(source.value), _text(_lib.vorkal_vendor_library_requested_path),
                         _text(_lib.vorkal_vendor_library_loaded_file))


def load_failure():
    """(path, reason) of the last failed load of the vendor library, or None when the last load
    succeeded or none was made."""
    path = _text(_lib.vorkal_load_failure_path)
    reason = _text(_lib.vorkal_load_failure_reason)
    return (path, reason) if path or reason else None


def missing_entries():
    """The vendor entries the loaded library lacks (every one while none is loaded)."""
    text = _text(_lib.vorkal_missing_entries)
    return text.split("\n") if text else []


# ---- The wrapper --------------------------------------------------------------------------

class _Owned:
    """A C object of this binding: freed by close() or the garbage collector, after which any
    use raises ValueError."""

    _destroy = None  # the name of the C function that frees it
    _live = None

    @property
    def _handle(self):
        handle = self._live
        if handle is None:
            raise ValueError("this %s is closed" % type(self).__name__)
        return handle

    def close(self):
        """Frees the C object; closing again does nothing."""
        handle, self._live = self._live, None
        if handle is not None:
            getattr(_lib, self._destroy)(handle)

    def __del__(self):
        self.close()


def _handle_of(value, cls, where):
    return _records.instance(value, cls, where)._handle


class Wrapper(_Owned):
    """One session of the library. As a context manager it opens the vendor context on entry
    and closes it on exit; the C object is freed by close() or the garbage collector (neither
    closes the vendor context: nothing closes it on the host's behalf)."""

    _destroy = "vorkal_wrapper_destroy"

    def __init__(self, run_in_service=False):
        service = _records.flag(run_in_service, "run_in_service")
        handle = ctypes.c_void_p()
        _check(_lib.vorkal_wrapper_create(service, ctypes.byref(handle)), "Wrapper")
        self._live = handle
        self._texts = _Texts()  # the adapters' texts, read one after another

    def __enter__(self):
        self.initialize_vorkal_library_handle()
        return self

    def __exit__(self, *exc):
        self.close_vorkal_library_handle()
        return False

    # ---- Lifecycle

    def initialize_vorkal_library_handle(self):
        _check(_lib.vorkal_wrapper_open(self._handle), "InitializeVorkalLibraryHandle")

    def close_vorkal_library_handle(self):
        _check(_lib.vorkal_wrapper_close(self._handle), "CloseVorkalLibraryHandle")

    # ---- Inventory

    def get_adapters_info(self):
        """The graphics adapters; raises OperationFailed when there is none."""
        handle = self._handle
        items = _copy_list(_bare.vorkal_get_adapters_info, (handle,), _records._AdapterRecord, "GetAdaptersInfo")
        texts, adapter = self._texts, _records.adapter
        name, driver_version = _bare.vorkal_adapter_name, _bare.vorkal_adapter_driver_version
        return [adapter(item, texts.at(driver_version, handle, position) if item.has_driver_version else None,
                        texts.at(name, handle, position) if item.has_name else None)
                for position, item in enumerate(items)]

    def get_displays_info(self):
        """The displays of every adapter; [] when there is none."""
        convert = Display._from_c
        return [convert(item) for item in _copy_list(_bare.vorkal_get_displays_info, (self._handle,), Display,
                                                     "GetDisplaysInfo", empty_fails=False)]

    # ---- Operations on records: each returns the record as the library left it. Every
    # argument is checked before the C call.

    # BEGIN GENERATED: operations (scripts/generate-bindings.py)
    def get_power_optimization_caps(self, adapter_index):
        record = _records.PowerOptimizationSettings
        struct = record._new_c()
        result = _bare.vorkal_get_power_optimization_caps(self._handle, _index(adapter_index, "adapter_index"),
                                                          _byref(struct))
        if result:
            _raise(result, "GetPowerOptimizationCaps")
        return record._from_c(struct)

    def get_set_power_optimization_setting(self, adapter_index, request):
        record = _records.PowerSettingsRequest
        struct = record._to_c(request, "request")
        result = _bare.vorkal_get_set_power_optimization_setting(self._handle, _index(adapter_index, "adapter_index"),
                                                                 _byref(struct))
        if result:
            _raise(result, "GetSetPowerOptimizationSetting")
        return record._from_c(struct)

    def get_set_dpst(self, adapter_index, request):
        record = _records.DpstSettingRequest
        struct = record._to_c(request, "request")
        result = _bare.vorkal_get_set_dpst(self._handle, _index(adapter_index, "adapter_index"), _byref(struct))
        if result:
            _raise(result, "GetSetDpst")
        return record._from_c(struct)

    def get_set_lace(self, adapter_index, request):
        record = _records.LaceSettingRequest
        struct = record._to_c(request, "request")
        result = _bare.vorkal_get_set_lace(self._handle, _index(adapter_index, "adapter_index"), _byref(struct))
        if result:
            _raise(result, "GetSetLace")
        return record._from_c(struct)

    def get_supported_scaling_capability(self, adapter_index, display_id):
        record = _records.DisplayScalingValues
        struct = record._new_c()
        result = _bare.vorkal_get_supported_scaling_capability(self._handle, _index(adapter_index, "adapter_index"),
                                                               _index(display_id, "display_id"), _byref(struct))
        if result:
            _raise(result, "GetSupportedScalingCapability")
        return record._from_c(struct)

    def get_current_scaling(self, adapter_index, display_id):
        record = _records.DisplayScalingValues
        struct = record._new_c()
        result = _bare.vorkal_get_current_scaling(self._handle, _index(adapter_index, "adapter_index"),
                                                  _index(display_id, "display_id"), _byref(struct))
        if result:
            _raise(result, "GetCurrentScaling")
        return record._from_c(struct)

    def set_current_scaling(self, adapter_index, display_id, scaling):
        record = _records.DisplayScalingValues
        struct = record._to_c(scaling, "scaling")
        result = _bare.vorkal_set_current_scaling(self._handle, _index(adapter_index, "adapter_index"),
                                                  _index(display_id, "display_id"), _byref(struct))
        if result:
            _raise(result, "SetCurrentScaling")
        return record._from_c(struct)

    def get_override_output_format(self, adapter_index, display_id):
        record = _records.OverrideOutputFormatValues
        struct = record._new_c()
        result = _bare.vorkal_get_override_output_format(self._handle, _index(adapter_index, "adapter_index"),
                                                         _index(display_id, "display_id"), _byref(struct))
        if result:
            _raise(result, "GetOverrideOutputFormat")
        return record._from_c(struct)

    def set_override_output_format(self, adapter_index, display_id, values):
        record = _records.OverrideOutputFormatValues
        struct = record._to_c(values, "values")
        result = _bare.vorkal_set_override_output_format(self._handle, _index(adapter_index, "adapter_index"),
                                                         _index(display_id, "display_id"), _byref(struct))
        if result:
            _raise(result, "SetOverrideOutputFormat")
        return record._from_c(struct)

    def reset_override_output_format(self, adapter_index, display_id):
        result = _bare.vorkal_reset_override_output_format(self._handle, _index(adapter_index, "adapter_index"),
                                                           _index(display_id, "display_id"))
        if result:
            _raise(result, "ResetOverrideOutputFormat")

    def get_set_video_setting(self, adapter_index, request):
        record = _records.VideoSettingsRequest
        struct = record._to_c(request, "request")
        result = _bare.vorkal_get_set_video_setting(self._handle, _index(adapter_index, "adapter_index"),
                                                    _byref(struct))
        if result:
            _raise(result, "GetSetVideoSetting")
        return record._from_c(struct)

    def get_set_all_video_settings(self, adapter_index, request):
        record = _records.VideoSettingsRequest
        struct = record._to_c(request, "request")
        result = _bare.vorkal_get_set_all_video_settings(self._handle, _index(adapter_index, "adapter_index"),
                                                         _byref(struct))
        if result:
            _raise(result, "GetSetAllVideoSettings")
        return record._from_c(struct)
    # END GENERATED


# ---- Settings profiles and the topology watch ---------------------------------------------

class Profile(_Owned):
    """A machine's settings (VorkalApi::SettingsProfile), kept by the C library. Adapters are
    matched by their ids, name and order among identical ones; displays by target id."""

    _destroy = "vorkal_profile_destroy"

    def __init__(self, settings=()):
        try:
            settings = list(settings)
        except TypeError:
            raise TypeError("settings must be an iterable of vorkal.Setting, not %s"
                            % type(settings).__name__) from None
        structs = [Setting._to_c(setting, "settings[%d]" % i) for i, setting in enumerate(settings)]
        handle = ctypes.c_void_p()
        _check(_lib.vorkal_profile_create(ctypes.byref(handle)), "Profile")
        self._live = handle
        for struct in structs:
            _check(_lib.vorkal_profile_add(handle, ctypes.byref(struct)), "Add")

    @classmethod
    def capture(cls, wrapper):
        """Every setting the machine answers (a fresh inventory: the wrapper's tables are rebuilt).
        OperationFailed when the adapter listing failed; a machine without adapters is empty."""
        wrapper_handle = _handle_of(wrapper, Wrapper, "wrapper")
        profile = cls()
        _check(_lib.vorkal_profile_capture(wrapper_handle, profile._handle), "Capture")
        return profile

    def settings(self):
        return _records_of(_bare.vorkal_profile_settings, (self._handle,), Setting, "Settings")

    def add(self, setting):
        """Adds the setting, or replaces the one of the same adapter, display and key."""
        struct = Setting._to_c(setting, "setting")
        _check(_lib.vorkal_profile_add(self._handle, ctypes.byref(struct)), "Add")

    def diff(self, current):
        """The settings of this profile that `current` lacks or holds otherwise."""
        current_handle = _handle_of(current, Profile, "current")
        return _records_of(_bare.vorkal_profile_diff, (self._handle, current_handle), SettingResult, "Diff")

    def apply(self, wrapper):
        """Sets only what differs on the machine and reads each back: one result per difference,
        as the library judges it (APPLIED, ADJUSTED, NOT_TAKEN, FAILED, or why nothing was set).
        OperationFailed, with nothing set, when the adapter listing failed."""
        wrapper_handle = _handle_of(wrapper, Wrapper, "wrapper")
        return _records_of(_bare.vorkal_profile_apply, (wrapper_handle, self._handle), SettingResult, "Apply")

    def undo(self):
        """A profile of the values the last apply (or revert) of this profile replaced, as they
        were read before it, in the order they were set; empty before any."""
        undo = Profile()
        _check(_lib.vorkal_profile_undo(self._handle, undo._handle), "Undo")
        return undo

    def revert(self, wrapper):
        """Sets back the values of this profile (an undo()) in the reverse of their order, each
        only when the machine holds it otherwise now: one result per setting, as apply gives."""
        wrapper_handle = _handle_of(wrapper, Wrapper, "wrapper")
        return _records_of(_bare.vorkal_profile_revert, (wrapper_handle, self._handle), SettingResult, "Revert")

    # The profile document (docs/profile.schema.json), the one vorkalctl save writes, read and
    # written by the C library: a file any of vorkalctl, C, Python and C# writes, the others
    # read. A refusal raises DocumentError, naming the file and the place.

    @classmethod
    def load(cls, path):
        """The profile of the file at `path` (a str or a path)."""
        profile = cls()
        _check(_lib.vorkal_profile_read_file(profile._handle, _utf8(path, "path", path=True)), "Load")
        return profile

    def save(self, path):
        """Replaces the file at `path` whole with this profile, or leaves it as it was."""
        _check(_lib.vorkal_profile_write_file(self._handle, _utf8(path, "path", path=True)), "Save")

    def to_dict(self):
        """The profile document as plain dicts and lists: json.dumps of it is a profile file."""
        return json.loads(_text(_lib.vorkal_profile_write_buffer, self._handle))

    @classmethod
    def from_dict(cls, document):
        """The profile of a document as to_dict gives it (json.loads of a profile file)."""
        profile = cls()
        text = _json_text(document, "document")
        _check(_lib.vorkal_profile_read_buffer(profile._handle, text, len(text)), "FromDict")
        return profile


def _json_text(value, where):
    try:
        return json.dumps(value, allow_nan=False).encode("utf-8")
    except (TypeError, ValueError) as error:
        raise ValueError("%s is not a JSON document: %s" % (where, error)) from None


# A setting as JSON, through the C library, which names settings and their values as a profile
# document does: the record module knows no C library, so these two methods are given here.
def _setting_to_dict(self):
    """{"Adapter": {...}, "TargetId": for a display's, "Setting": its name, "Value": ...}:
    json.dumps of it is what from_dict reads."""
    struct = Setting._to_c(self, "setting")
    return json.loads(_text(_lib.vorkal_setting_write_buffer, ctypes.byref(struct)))


def _setting_from_dict(cls, entry):
    text = _json_text(entry, "entry")
    struct = cls._new_c()
    _check(_lib.vorkal_setting_read_buffer(ctypes.byref(struct), text, len(text)), "FromDict")
    return cls._from_c(struct)


Setting.to_dict = _setting_to_dict
Setting.from_dict = classmethod(_setting_from_dict)



class TopologyWatch(_Owned):
    """Polls the adapter and display inventory through `wrapper` (VorkalApi::TopologyWatch),
    which it keeps alive; a poll after the wrapper's close() raises ValueError."""

    _destroy = "vorkal_topology_watch_destroy"

    def __init__(self, wrapper):
        wrapper_handle = _handle_of(wrapper, Wrapper, "wrapper")
        handle = ctypes.c_void_p()
        _check(_lib.vorkal_topology_watch_create(wrapper_handle, ctypes.byref(handle)), "TopologyWatch")
        self._live = handle
        self._wrapper = wrapper

    def poll(self):
        """The changes since the last poll (the first: everything, as added); OperationFailed when
        the inventory failed."""
        if self._wrapper._live is None:  # the watch polls through the wrapper's C object
            raise ValueError("the Wrapper of this TopologyWatch is closed")
        return _records_of(_bare.vorkal_topology_watch_poll, (self._handle,), TopologyChange, "Poll")
