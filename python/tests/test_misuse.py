"""Misuse of every public function raises before the C library is called: an argument of the
wrong type, an integer a 32-bit field cannot hold, a value that is not its enumeration's, an
object used after its close(). Each case also checks that nothing reached the simulated
VorkalLib (its journal stays empty), so an argument that would have been cut to 32 bits or
passed as the wrong object never arrives. The bindings stage runs these against VorkalC as
built with AddressSanitizer too, where a handle passed as another kind of object is an error
report rather than plausible garbage."""
import ctypes
import inspect
import json

import pytest

import vorkal

from conftest import SIMULATOR, c_calls, generated_arguments

U32_END = 2 ** 32


class Journal:
    """The simulator's journal of vendor calls, through its control interface."""

    def __init__(self):
        self._sim = ctypes.CDLL(SIMULATOR)  # the module the loader has loaded already
        self._sim.vklsim_set_journal.argtypes = [ctypes.c_size_t]
        self._sim.vklsim_journal_count.restype = ctypes.c_size_t
        self._sim.vklsim_journal_entry.argtypes = [ctypes.c_size_t]
        self._sim.vklsim_journal_entry.restype = ctypes.c_char_p
        self._sim.vklsim_set_journal(1000)

    def clear(self):
        self._sim.vklsim_journal_clear()

    def functions(self):
        return [json.loads(self._sim.vklsim_journal_entry(i))["function"]
                for i in range(self._sim.vklsim_journal_count())]

    def off(self):
        self._sim.vklsim_set_journal(0)


@pytest.fixture
def journal(machine):
    kept = Journal()
    yield kept
    kept.off()


def closed_wrapper():
    wrapper = vorkal.Wrapper()
    wrapper.close()
    return wrapper


def closed_profile():
    profile = vorkal.Profile()
    profile.close()
    return profile


S = vorkal.DisplayScalingValues
CENTERED = vorkal.ScalingType.CENTERED

# (the function misused, what it is called with given the open wrapper w, the exception, a piece
# of its message)
CASES = [
    ("set_runtime_path", lambda w: vorkal.set_runtime_path(None), TypeError, "path must be a str or os.PathLike"),
    ("set_runtime_path", lambda w: vorkal.set_runtime_path(7), TypeError, "not int"),
    ("set_runtime_path", lambda w: vorkal.set_runtime_path(SIMULATOR + "\0.x"), ValueError, "zero character"),
    ("simulate", lambda w: vorkal.simulate(None), TypeError, "scenario must be a str or os.PathLike"),
    ("simulate", lambda w: vorkal.simulate("every\0.json"), ValueError, "zero character"),
    ("simulate", lambda w: vorkal.simulate("every.json", 7), TypeError, "path must be a str or os.PathLike"),
    ("log_info", lambda w: vorkal.log_info(b"bytes"), TypeError, "message must be a str, not bytes"),
    ("log_info", lambda w: vorkal.log_info("cut\0short"), ValueError, "zero character"),
    ("log_error", lambda w: vorkal.log_error(None), TypeError, "message must be a str, not NoneType"),
    ("set_log_file_path", lambda w: vorkal.set_log_file_path(3.5), TypeError, "path must be a str"),
    ("set_log_callback", lambda w: vorkal.set_log_callback("print"), TypeError, "callback must be callable"),
    ("Wrapper", lambda w: vorkal.Wrapper("yes"), TypeError, "run_in_service must be a bool"),
    ("Wrapper", lambda w: vorkal.Wrapper(2), ValueError, "run_in_service must be True or False"),
    # Indexes: ctypes would keep the low 32 bits, so 2^32 + 4352 would name display 4352.
    ("set_current_scaling", lambda w: w.set_current_scaling(U32_END, 4352 + U32_END, S(scaling_type=CENTERED)),
     OverflowError, "adapter_index must be from 0 to 4294967295, not 4294967296"),
    ("set_current_scaling", lambda w: w.set_current_scaling(0, 4352 + U32_END, S(scaling_type=CENTERED)),
     OverflowError, "display_id"),
    ("set_current_scaling", lambda w: w.set_current_scaling(0, 4352, vorkal.LaceSettingRequest()), TypeError,
     "scaling must be a vorkal.DisplayScalingValues, not LaceSettingRequest"),
    ("set_current_scaling", lambda w: w.set_current_scaling(0, 4352, S(scaling_type=CENTERED, custom_scaling_x=-1)),
     OverflowError, "scaling.custom_scaling_x must be from 0 to 4294967295, not -1"),
    ("set_current_scaling", lambda w: w.set_current_scaling(0, 4352, S(scaling_type=32)), ValueError,
     "scaling.scaling_type: 32 is not a combination of"),
    ("get_current_scaling", lambda w: w.get_current_scaling(-1, 4352), OverflowError, "adapter_index"),
    ("get_current_scaling", lambda w: w.get_current_scaling(0, "4352"), TypeError,
     "display_id must be an integer, not str"),
    ("get_supported_scaling_capability", lambda w: w.get_supported_scaling_capability(0, 4352.0), TypeError,
     "display_id must be an integer, not float"),
    ("get_power_optimization_caps", lambda w: w.get_power_optimization_caps(U32_END), OverflowError,
     "adapter_index"),
    ("get_power_optimization_caps", lambda w: w.get_power_optimization_caps(None), TypeError, "adapter_index"),
    ("get_set_power_optimization_setting",
     lambda w: w.get_set_power_optimization_setting(0, vorkal.PowerSettingsRequest(setting=CENTERED)),
     TypeError, "request.setting must be a PowerFeature, not ScalingType.CENTERED"),
    ("get_set_power_optimization_setting",
     lambda w: w.get_set_power_optimization_setting(0, vorkal.PowerSettingsRequest(power_source=2)), ValueError,
     "request.power_source: 2 is not a PowerSource"),
    ("get_set_power_optimization_setting",
     lambda w: w.get_set_power_optimization_setting(0, vorkal.PowerSettingsRequest(is_set=True, enable="no")),
     TypeError, "request.enable must be a bool, not str"),
    ("get_set_power_optimization_setting",
     lambda w: w.get_set_power_optimization_setting(0, vorkal.PowerSettingsRequest(is_set=2)), ValueError,
     "request.is_set must be True or False, not 2"),
    ("get_set_power_optimization_setting", lambda w: w.get_set_power_optimization_setting(0, {}), TypeError,
     "request must be a vorkal.PowerSettingsRequest, not dict"),
    # A DPST level of 2^32 + 5 would be sent as 5.
    ("get_set_dpst", lambda w: w.get_set_dpst(0, vorkal.DpstSettingRequest(
        request_type=vorkal.DpstRequestType.SET_LEVEL, dpst_info=vorkal.DpstInfo(level=U32_END + 5))),
     OverflowError, "request.dpst_info.level must be from 0 to 4294967295, not 4294967301"),
    ("get_set_dpst", lambda w: w.get_set_dpst(0, vorkal.DpstSettingRequest(dpst_info=vorkal.Luid())), TypeError,
     "request.dpst_info must be a vorkal.DpstInfo, not Luid"),
    ("get_set_dpst", lambda w: w.get_set_dpst(0, vorkal.DpstSettingRequest(request_type=4)), ValueError,
     "request.request_type: 4 is not a DpstRequestType"),
    ("get_set_lace", lambda w: w.get_set_lace(0, None), TypeError, "request must be a vorkal.LaceSettingRequest"),
    ("get_override_output_format", lambda w: w.get_override_output_format(0, -4352), OverflowError, "display_id"),
    ("set_override_output_format", lambda w: w.set_override_output_format(
        0, 4352, vorkal.OverrideOutputFormatValues(output_bpc=3)), ValueError, "values.output_bpc: 3"),
    ("reset_override_output_format", lambda w: w.reset_override_output_format(0, U32_END + 4352), OverflowError,
     "display_id"),
    ("get_set_video_setting", lambda w: w.get_set_video_setting(0, vorkal.VideoSettingsRequest(
        is_set=True, setting=vorkal.VideoFeature.SHARPNESS, sharpness=vorkal.SharpnessValues(value=U32_END + 7))),
     OverflowError, "request.sharpness.value"),
    ("get_set_video_setting", lambda w: w.get_set_video_setting(0, vorkal.VideoSettingsRequest(
        is_set=True, standard_color_correction=vorkal.StandardColorCorrectionValues(hue="red"))), TypeError,
     "request.standard_color_correction.hue must be a number, not str"),
    ("get_set_video_setting", lambda w: w.get_set_video_setting(0, vorkal.VideoSettingsRequest(
        is_set=True, standard_color_correction=vorkal.StandardColorCorrectionValues(brightness=1e39))), OverflowError,
     "request.standard_color_correction.brightness must be within"),
    # The number after the last feature's.
    ("get_set_all_video_settings", lambda w: w.get_set_all_video_settings(0, vorkal.VideoSettingsRequest(
        setting=max(vorkal.VideoFeature) + 1)), ValueError,
     "request.setting: %d is not a VideoFeature" % (max(vorkal.VideoFeature) + 1)),
    ("get_set_all_video_settings", lambda w: w.get_set_all_video_settings(U32_END, vorkal.VideoSettingsRequest()),
     OverflowError, "adapter_index"),
    # Objects of another kind: their handles would be taken for a wrapper's or a profile's.
    ("TopologyWatch", lambda w: vorkal.TopologyWatch(vorkal.Profile()), TypeError,
     "wrapper must be a vorkal.Wrapper, not Profile"),
    ("TopologyWatch", lambda w: vorkal.TopologyWatch(closed_wrapper()), ValueError, "this Wrapper is closed"),
    ("capture", lambda w: vorkal.Profile.capture(vorkal.Profile()), TypeError,
     "wrapper must be a vorkal.Wrapper, not Profile"),
    ("capture", lambda w: vorkal.Profile.capture(closed_wrapper()), ValueError, "this Wrapper is closed"),
    ("apply", lambda w: vorkal.Profile().apply(vorkal.Profile()), TypeError, "wrapper must be a vorkal.Wrapper"),
    ("apply", lambda w: closed_profile().apply(w), ValueError, "this Profile is closed"),
    ("revert", lambda w: vorkal.Profile().revert(vorkal.Profile()), TypeError, "wrapper must be a vorkal.Wrapper"),
    ("diff", lambda w: vorkal.Profile().diff(w), TypeError, "current must be a vorkal.Profile, not Wrapper"),
    ("diff", lambda w: vorkal.Profile().diff(closed_profile()), ValueError, "this Profile is closed"),
    ("load", lambda w: vorkal.Profile.load(7), TypeError, "path must be a str or os.PathLike, not int"),
    ("load", lambda w: vorkal.Profile.load("office.json\0.x"), ValueError, "zero character"),
    ("save", lambda w: vorkal.Profile().save(None), TypeError, "path must be a str or os.PathLike, not NoneType"),
    ("from_dict", lambda w: vorkal.Profile.from_dict({"Version": float("nan")}), ValueError,
     "document is not a JSON document"),
    ("from_dict", lambda w: vorkal.Profile.from_dict({"Version": b"2"}), ValueError, "document is not a JSON document"),
    ("Profile", lambda w: vorkal.Profile(5), TypeError, "settings must be an iterable of vorkal.Setting"),
    ("Profile", lambda w: vorkal.Profile([vorkal.Setting(), vorkal.Luid()]), TypeError,
     "settings[1] must be a vorkal.Setting, not Luid"),
    ("add", lambda w: vorkal.Profile().add(vorkal.Setting(kind=vorkal.SettingKind.DPST_LEVEL, level=U32_END + 5)),
     OverflowError, "setting.level"),
    ("add", lambda w: vorkal.Profile().add(vorkal.Setting(adapter_name="Simulated Integrated Graphics")),
     TypeError, "setting.adapter_name must be a bytes, not str"),
    ("add", lambda w: vorkal.Profile().add(vorkal.Setting(kind=8)), ValueError, "setting.kind: 8 is not a SettingKind"),
    ("add", lambda w: vorkal.Profile().add(vorkal.Setting(scaling=vorkal.OverrideOutputFormatValues())), TypeError,
     "setting.scaling must be a vorkal.DisplayScalingValues"),
    ("settings", lambda w: closed_profile().settings(), ValueError, "this Profile is closed"),
]
# Every method generated from the operations table: an adapter index of 2^32, which ctypes
# would send as adapter 0.
CASES += [(c_name, lambda w, c_name=c_name, call=(shape, record, takes_record): getattr(w, c_name)(
               *generated_arguments(*call, adapter_index=U32_END)), OverflowError, "adapter_index")
          for c_name, shape, record, takes_record, _ in c_calls()]


@pytest.mark.parametrize("function, call, error, text", CASES, ids=["%s-%d" % (c[0], i) for i, c in enumerate(CASES)])
def test_misuse_raises_before_the_c_library_is_called(machine, journal, function, call, error, text):
    journal.clear()
    with pytest.raises(error) as caught:
        call(machine)
    assert text in str(caught.value)
    assert journal.functions() == []


def test_an_index_cut_to_32_bits_changes_nothing(machine):
    before = machine.get_current_scaling(0, 4352)
    assert before.scaling_type != CENTERED
    with pytest.raises(OverflowError):
        machine.set_current_scaling(U32_END, 4352 + U32_END, S(scaling_type=CENTERED))
    assert machine.get_current_scaling(0, 4352) == before


def test_a_level_cut_to_32_bits_is_not_sent(machine):
    level = machine.get_set_dpst(0, vorkal.DpstSettingRequest()).dpst_info.level
    assert level != 5
    with pytest.raises(OverflowError):
        machine.get_set_dpst(0, vorkal.DpstSettingRequest(request_type=vorkal.DpstRequestType.SET_LEVEL,
                                                          dpst_info=vorkal.DpstInfo(level=U32_END + 5)))
    assert machine.get_set_dpst(0, vorkal.DpstSettingRequest()).dpst_info.level == level


def test_floats_a_c_float_holds_pass(machine):
    for value in (3.4e38, -3.4e38, float("inf"), float("nan"), 7):
        record = vorkal.StandardColorCorrectionValues(brightness=value)
        struct = vorkal.StandardColorCorrectionValues._to_c(record, "values")
        as_float = ctypes.c_float(value).value
        assert struct.brightness == as_float or (as_float != as_float and struct.brightness != struct.brightness)


def test_members_and_values_of_an_enumeration_both_pass(machine):
    by_value = machine.set_current_scaling(0, 4352, S(scaling_type=2, custom_scaling_x=True))
    assert by_value.scaling_type is vorkal.ScalingType.CENTERED
    machine.get_set_power_optimization_setting(0, vorkal.PowerSettingsRequest(setting=2, power_source=1, power_plan=2))


# ---- Use after close -----------------------------------------------------------------------

# A valid call of each method, given its object and the open wrapper.
METHODS = {
    vorkal.Wrapper: {
        "initialize_vorkal_library_handle": (),
        "close_vorkal_library_handle": (),
        "get_adapters_info": (),
        "get_displays_info": (),
        # and every method generated from the operations table, by its shape:
        **{c_name: tuple(generated_arguments(shape, record, takes_record))
           for c_name, shape, record, takes_record, _ in c_calls()},
    },
    vorkal.Profile: {
        "settings": (),
        "add": (vorkal.Setting(),),
        "diff": (vorkal.Profile(),),
        "apply": ("wrapper",),
        "save": ("profile.json",),
        "to_dict": (),
        "undo": (),
        "revert": ("wrapper",),
    },
    vorkal.TopologyWatch: {"poll": ()},
}


def public_methods(cls):
    return {name for name, value in vars(cls).items() if callable(value) and not name.startswith("_")} - {"close"}


def test_every_method_has_its_call_after_close():
    for cls, calls in METHODS.items():
        assert set(calls) == public_methods(cls), cls.__name__


def make(cls, wrapper):
    if cls is vorkal.Wrapper:
        return vorkal.Wrapper()
    if cls is vorkal.Profile:
        return vorkal.Profile()
    return vorkal.TopologyWatch(wrapper)


@pytest.mark.parametrize("cls, method", [(cls, name) for cls, calls in METHODS.items() for name in calls])
def test_a_closed_object_raises(machine, journal, cls, method):
    target = make(cls, machine)
    target.close()
    target.close()  # a second close does nothing
    arguments = [machine if a == "wrapper" else a for a in METHODS[cls][method]]
    journal.clear()
    with pytest.raises(ValueError, match="this %s is closed" % cls.__name__):
        getattr(target, method)(*arguments)
    assert journal.functions() == []


def test_a_watch_of_a_closed_wrapper_raises(journal):
    wrapper = vorkal.Wrapper()
    watch = vorkal.TopologyWatch(wrapper)
    wrapper.close()
    journal.clear()
    with pytest.raises(ValueError, match="the Wrapper of this TopologyWatch is closed"):
        watch.poll()
    assert journal.functions() == []
    watch.close()


def test_every_public_function_has_a_misuse_case():
    """A function with arguments has a case above; one without has nothing to misuse."""
    functions = {name: value for name, value in vars(vorkal).items()
                 if inspect.isfunction(value) and value.__module__ == "vorkal" and not name.startswith("_")}
    for cls in METHODS:
        functions[cls.__name__] = cls
        functions.update({name: getattr(cls, name) for name in public_methods(cls)})
    with_arguments = {name for name, value in functions.items()
                      if [p for p in inspect.signature(value).parameters if p not in ("self", "cls")]}
    assert with_arguments - {case[0] for case in CASES} == set()


def test_the_docstrings_name_only_what_exists():
    import re
    for cls in METHODS:
        for name in re.findall(r"\b[a-z]+(?:_[a-z]+)+\b", cls.__doc__):
            assert hasattr(cls, name) or hasattr(vorkal, name), (cls.__name__, name)
    assert "close()" in vorkal.Wrapper.__doc__
