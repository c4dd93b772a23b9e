"""Finds and loads the C library, and declares the argument and result types of its functions."""
import ctypes
import ctypes.util
import os
import sys

from . import _records as r

# libVorkalC.so.2: the major version (the soname) whose records _records lays out.
_FILE_NAMES = {"win32": ["VorkalC.dll"], "darwin": ["libVorkalC.dylib"]}.get(
    sys.platform, ["libVorkalC.so.2", "libVorkalC.so"])


_HERE = os.path.dirname(os.path.abspath(__file__))


def _installed(name):
    """The full path of a file cmake --install put in this package's prefix, or None when the
    package was not installed that way (a venv of the sources, a copy)."""
    try:
        from . import _installed as installed
    except ImportError:
        return None
    return os.path.normpath(os.path.join(_HERE, getattr(installed, name)))


def simulator_path():
    """The simulated VorkalLib: the file VORKAL_SIM_LIBRARY names, else the one installed in this
    package's prefix; None when there is neither."""
    return os.environ.get("VORKAL_SIM_LIBRARY") or _installed("SIMULATOR")


def _candidates():
    named = os.environ.get("VORKAL_C_LIBRARY")
    if named:
        yield named
        return
    installed = _installed("C_LIBRARY")
    if installed and os.path.exists(installed):
        yield installed
    here = _HERE
    for name in _FILE_NAMES:
        beside = os.path.join(here, name)
        if os.path.exists(beside):
            yield beside
    found = ctypes.util.find_library("VorkalC")
    if found:
        yield found
    yield from _FILE_NAMES  # the system loader's own search


def load():
    errors = []
    for candidate in _candidates():
        try:
            return ctypes.CDLL(candidate)
        except OSError as error:
            errors.append("%s: %s" % (candidate, error))
    raise OSError("the Vorkal C library was not found (set VORKAL_C_LIBRARY):\n  " + "\n  ".join(errors))


_u32 = ctypes.c_uint32
_i32 = ctypes.c_int32
_p = ctypes.POINTER
_text = (ctypes.c_char_p, _u32, _p(_u32))  # buffer, capacity, needed
_wrapper = ctypes.c_void_p

LOG_CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p)

# name: argument types (every function answers a vorkal_result unless listed in _RESULTS).
_SIGNATURES = {
    "vorkal_version": (),
    "vorkal_last_error": (_p(r.LastError._c),),
    "vorkal_last_error_operation": _text,
    "vorkal_last_error_message": _text,
    "vorkal_clear_last_error": (),
    "vorkal_wrapper_create": (_i32, _p(_wrapper)),
    "vorkal_wrapper_open": (_wrapper,),
    "vorkal_wrapper_close": (_wrapper,),
    "vorkal_wrapper_destroy": (_wrapper,),
    "vorkal_set_runtime_path": (ctypes.c_char_p,),
    "vorkal_get_adapters_info": (_wrapper, ctypes.c_void_p, _u32, _p(_u32)),
    "vorkal_adapter_name": (_wrapper, _u32) + _text,
    "vorkal_adapter_driver_version": (_wrapper, _u32) + _text,
    "vorkal_get_displays_info": (_wrapper, ctypes.c_void_p, _u32, _p(_u32)),
    # BEGIN GENERATED: operations (scripts/generate-bindings.py)
    "vorkal_get_power_optimization_caps": (_wrapper, _u32, _p(r.PowerOptimizationSettings._c)),
    "vorkal_get_set_power_optimization_setting": (_wrapper, _u32, _p(r.PowerSettingsRequest._c)),
    "vorkal_get_set_dpst": (_wrapper, _u32, _p(r.DpstSettingRequest._c)),
    "vorkal_get_set_lace": (_wrapper, _u32, _p(r.LaceSettingRequest._c)),
    "vorkal_get_supported_scaling_capability": (_wrapper, _u32, _u32, _p(r.DisplayScalingValues._c)),
    "vorkal_get_current_scaling": (_wrapper, _u32, _u32, _p(r.DisplayScalingValues._c)),
    "vorkal_set_current_scaling": (_wrapper, _u32, _u32, _p(r.DisplayScalingValues._c)),
    "vorkal_get_override_output_format": (_wrapper, _u32, _u32, _p(r.OverrideOutputFormatValues._c)),
    "vorkal_set_override_output_format": (_wrapper, _u32, _u32, _p(r.OverrideOutputFormatValues._c)),
    "vorkal_reset_override_output_format": (_wrapper, _u32, _u32),
    "vorkal_get_set_video_setting": (_wrapper, _u32, _p(r.VideoSettingsRequest._c)),
    "vorkal_get_set_all_video_settings": (_wrapper, _u32, _p(r.VideoSettingsRequest._c)),
    # END GENERATED
    "vorkal_profile_create": (_p(ctypes.c_void_p),),
    "vorkal_profile_destroy": (ctypes.c_void_p,),
    "vorkal_profile_capture": (_wrapper, ctypes.c_void_p),
    "vorkal_profile_settings": (ctypes.c_void_p, ctypes.c_void_p, _u32, _p(_u32)),
    "vorkal_profile_add": (ctypes.c_void_p, _p(r.Setting._c)),
    "vorkal_profile_diff": (ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, _u32, _p(_u32)),
    "vorkal_profile_apply": (_wrapper, ctypes.c_void_p, ctypes.c_void_p, _u32, _p(_u32)),
    "vorkal_profile_read_file": (ctypes.c_void_p, ctypes.c_char_p),
    "vorkal_profile_read_buffer": (ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t),
    "vorkal_profile_write_file": (ctypes.c_void_p, ctypes.c_char_p),
    "vorkal_profile_write_buffer": (ctypes.c_void_p,) + _text,
    "vorkal_setting_write_buffer": (_p(r.Setting._c),) + _text,
    "vorkal_setting_read_buffer": (_p(r.Setting._c), ctypes.c_char_p, ctypes.c_size_t),
    "vorkal_profile_undo": (ctypes.c_void_p, ctypes.c_void_p),
    "vorkal_profile_revert": (_wrapper, ctypes.c_void_p, ctypes.c_void_p, _u32, _p(_u32)),
    "vorkal_topology_watch_create": (_wrapper, _p(ctypes.c_void_p)),
    "vorkal_topology_watch_destroy": (ctypes.c_void_p,),
    "vorkal_topology_watch_poll": (ctypes.c_void_p, ctypes.c_void_p, _u32, _p(_u32)),
    "vorkal_log_info": (ctypes.c_char_p,),
    "vorkal_log_error": (ctypes.c_char_p,),
    "vorkal_set_log_file_path": (ctypes.c_char_p,),
    "vorkal_set_log_callback": (LOG_CALLBACK, ctypes.c_void_p),
    "vorkal_library_version": _text,
    "vorkal_platform_name": _text,
    "vorkal_vendor_library_source": (_p(_i32),),
    "vorkal_vendor_library_requested_path": _text,
    "vorkal_vendor_library_loaded_file": _text,
    "vorkal_load_failure_path": _text,
    "vorkal_load_failure_reason": _text,
    "vorkal_missing_entries": _text,
}
_RESULTS = {"vorkal_version": ctypes.c_char_p, "vorkal_clear_last_error": None, "vorkal_wrapper_destroy": None,
            "vorkal_profile_destroy": None, "vorkal_topology_watch_destroy": None}


def unconverted(library):
    """The functions of `library` again, without ctypes' conversion of each argument: for the
    calls whose arguments the package has checked already, each a handle or pointer it made or a
    Python int from 0 to 2^32 - 1, which ctypes passes as a C int, the same 32 bits as the
    uint32_t the function takes. The conversions cost a scalar read about a quarter of its time."""
    return ctypes.CDLL(library._name, handle=library._handle)


def declare(library):
    for name, arguments in _SIGNATURES.items():
        function = getattr(library, name)
        function.argtypes = arguments
        function.restype = _RESULTS.get(name, _i32)
    return library
