"""The Python package against the simulated VorkalLib, through the C library."""
import dataclasses
import gc
import json
import os
import re
import subprocess
import sys

import pytest

import vorkal
from vorkal import _native

from conftest import EVERY_FEATURE, SIMULATOR, SOURCE, load_comparison

compare = load_comparison()


def vorkalctl(*command):
    run = subprocess.run([os.environ["VORKALCTL"], "--sim", str(EVERY_FEATURE), "--json", *command],
                         env=dict(os.environ, VORKAL_SIM_LIBRARY=SIMULATOR), capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    return compare.flatten(compare.unwrap(json.loads(run.stdout)))


def flat(value):
    as_data = [dataclasses.asdict(item) for item in value] if isinstance(value, list) else dataclasses.asdict(value)
    return compare.flatten(compare.unwrap(json.loads(json.dumps(as_data))))


def agree(expected, answered):
    wrong = {key: (value, answered.get(key)) for key, value in expected.items()
             if key not in answered or not (compare.named(value, answered[key]) or compare.same(value, answered[key]))}
    assert not wrong, wrong
    assert len(expected) > 0


@pytest.mark.parametrize("read, command", [
    (lambda w: w.get_adapters_info(), ["adapters"]),
    (lambda w: w.get_displays_info(), ["displays"]),
    (lambda w: w.get_power_optimization_caps(0), ["power", "caps", "--adapter", "0"]),
    (lambda w: w.get_set_dpst(0, vorkal.DpstSettingRequest()), None),
    (lambda w: w.get_current_scaling(0, 4353), ["scaling", "get", "--adapter", "0", "--display", "4353"]),
    (lambda w: w.get_override_output_format(0, 4353),
     ["output-format", "get", "--adapter", "0", "--display", "4353"]),
    (lambda w: w.get_set_all_video_settings(0, vorkal.VideoSettingsRequest()), ["video", "get", "--adapter", "0"]),
])
def test_reads_agree_with_vorkalctl(machine, read, command):
    answered = flat(read(machine))
    if command is None:  # the DPST record nests its info; vorkalctl shows it flat
        request = read(machine)
        answered = flat(request.dpst_info)
        answered.update({k: v for k, v in flat(request).items() if not k.startswith("dpstinfo.")})
        command = ["dpst", "get", "--adapter", "0"]
    agree(vorkalctl(*command), answered)


def test_records_and_enumerations_are_typed(machine):
    adapter = machine.get_adapters_info()[0]
    machine.get_displays_info()  # the adapters' enumeration emptied the display rows
    assert isinstance(adapter.name, str) and isinstance(adapter.is_graphics_device, bool)
    assert vorkal.SupportedFunctions.DISPLAY in adapter.supported_subfunction_flags
    caps = machine.get_supported_scaling_capability(0, 4352)
    assert isinstance(caps.scaling_type, vorkal.ScalingType)
    assert caps.scaling_type == vorkal.ScalingType(vorkalctl("scaling", "caps", "--adapter", "0", "--display",
                                                             "4352")["scalingtype"])


def test_changes_are_read_back(machine):
    request = vorkal.DpstSettingRequest(request_type=vorkal.DpstRequestType.SET_LEVEL)
    request.dpst_info.level = 5
    machine.get_set_dpst(0, request)
    assert machine.get_set_dpst(0, vorkal.DpstSettingRequest()).dpst_info.level == 5

    machine.set_current_scaling(0, 4352, vorkal.DisplayScalingValues(scaling_type=vorkal.ScalingType.CENTERED))
    assert machine.get_current_scaling(0, 4352).scaling_type == vorkal.ScalingType.CENTERED

    video = machine.get_set_video_setting(0, vorkal.VideoSettingsRequest(setting=vorkal.VideoFeature.SHARPNESS))
    video.is_set = True
    video.sharpness.value = 7
    machine.get_set_video_setting(0, video)
    read = machine.get_set_video_setting(0, vorkal.VideoSettingsRequest(setting=vorkal.VideoFeature.SHARPNESS))
    assert read.sharpness.value == 7

    on = vorkal.PowerSettingsRequest(is_set=True, setting=vorkal.PowerFeature.PSR, enable=True)
    machine.get_set_power_optimization_setting(0, on)
    assert machine.get_set_power_optimization_setting(0, vorkal.PowerSettingsRequest(setting=vorkal.PowerFeature.PSR)).enable


def test_a_range_error_carries_the_feature_and_the_message(faulty):
    request = vorkal.VideoSettingsRequest(is_set=True, setting=vorkal.VideoFeature.TOTAL_COLOR_CORRECTION)
    with pytest.raises(vorkal.RangeError) as caught:
        faulty.get_set_video_setting(0, request)
    assert caught.value.feature == vorkal.VideoFeature.TOTAL_COLOR_CORRECTION
    assert caught.value.message == "Max value is smaller than Min value"
    assert caught.value.operation == "GetSetVideoSetting"


def test_a_failed_operation_carries_the_logged_failure(faulty):
    with pytest.raises(vorkal.OperationFailed) as caught:
        faulty.get_set_dpst(1, vorkal.DpstSettingRequest())
    assert (caught.value.operation, caught.value.code) == ("IsBkltOrOpstSupported", 0x40000001)
    assert caught.value.message == "Failed to Get DPST Info"


@pytest.mark.skipif(sys.platform == "win32", reason="the address space limit is POSIX")
@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                    reason="AddressSanitizer's shadow memory already passes any address space limit")
def test_an_allocation_failure_is_out_of_memory(faulty):
    import resource
    with open("/proc/self/maps") as maps:
        if "libclang_rt.asan" in maps.read():
            pytest.skip("clang's AddressSanitizer maps its memory as it goes: the bound fails it first")
    saved = resource.getrlimit(resource.RLIMIT_AS)
    resource.setrlimit(resource.RLIMIT_AS, (8 << 30, saved[1]))
    try:
        with pytest.raises(vorkal.OutOfMemory):
            faulty.get_set_lace(0, vorkal.LaceSettingRequest())
    finally:
        resource.setrlimit(resource.RLIMIT_AS, saved)
    assert faulty.get_power_optimization_caps(0).lace


def test_no_adapter_fails_and_an_empty_display_list_does_not(tmp_path):
    empty = tmp_path / "empty.json"
    empty.write_text("{}")
    from conftest import open_on
    wrapper = open_on(empty)
    try:
        with pytest.raises(vorkal.OperationFailed) as caught:
            wrapper.get_adapters_info()
        assert (caught.value.operation, caught.value.code) == ("GetAdaptersInfo", 0x40000007)
        assert wrapper.get_displays_info() == []
    finally:
        wrapper.close_vorkal_library_handle()


def test_log_lines_reach_the_callback_in_utf8():
    lines = []
    vorkal.set_log_callback(lines.append)
    try:
        vorkal.log_info("gr\u00fc\u00dfe aus Python")
        vorkal.log_error("a host's error")
    finally:
        vorkal.set_log_callback(None)
    vorkal.log_info("after the callback was removed")
    assert len(lines) == 2
    assert lines[0].endswith("|Info| gr\u00fc\u00dfe aus Python")
    assert lines[1].endswith("|Error| a host's error")


def test_a_failed_load_names_the_file():
    missing = SIMULATOR + ".missing"
    vorkal.set_runtime_path(missing)
    wrapper = vorkal.Wrapper()
    with pytest.raises(vorkal.OperationFailed):
        wrapper.initialize_vorkal_library_handle()
    path, reason = vorkal.load_failure()
    assert path == missing and reason


def test_diagnostics_follow_the_load(machine):
    assert vorkal.load_failure() is None
    library = vorkal.vendor_library()
    assert library.source == vorkal.VendorLibrarySource.RUNTIME_PATH
    assert library.requested_path == SIMULATOR
    assert vorkal.missing_entries() == []
    machine.close_vorkal_library_handle()
    assert vorkal.vendor_library().source == vorkal.VendorLibrarySource.NOT_LOADED
    assert "vklGetLACEConfig" in vorkal.missing_entries()
    assert re.fullmatch(r"\d+\.\d+\.\d+", vorkal.library_version())
    assert vorkal.platform_name()
    assert vorkal.version() == vorkal.__version__


def test_every_function_of_the_header_is_declared():
    header = (SOURCE / "capi" / "vorkal.h").read_text()
    declared = set(re.findall(r"VORKAL_C_API[^;(]*\b(vorkal_[a-z0-9_]+)\s*\(", header))
    assert declared == set(_native._SIGNATURES)


@pytest.mark.parametrize("simulator_named_by", ["--vendor-lib", "VORKAL_SIM_LIBRARY"])
def test_the_example_lists_the_adapters(simulator_named_by):
    arguments = ["--vendor-lib", SIMULATOR] if simulator_named_by == "--vendor-lib" else []
    environment = dict(os.environ, VORKAL_SIM_LIBRARY=SIMULATOR) if not arguments else None
    run = subprocess.run([sys.executable, "-m", "vorkal", "adapters", "--sim", str(EVERY_FEATURE)] + arguments,
                         env=environment, capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert "Simulated Integrated Graphics" in run.stdout


def test_the_c_library_is_found_beside_the_package(tmp_path):
    import shutil
    package = tmp_path / "vorkal"
    shutil.copytree(os.path.dirname(vorkal.__file__), package, ignore=shutil.ignore_patterns("__pycache__"))
    shutil.copy(os.environ["VORKAL_C_LIBRARY"], package / _native._FILE_NAMES[0])
    environment = {k: v for k, v in os.environ.items() if k != "VORKAL_C_LIBRARY"}
    environment["PYTHONPATH"] = str(tmp_path)
    run = subprocess.run([sys.executable, "-c", "import vorkal; print(vorkal._lib._name)"], cwd=tmp_path,
                         env=environment, capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == str(package / _native._FILE_NAMES[0])


class Counting:
    """The C library's functions, each call's name noted in `calls`."""

    def __init__(self, library, calls):
        self._library, self._calls = library, calls

    def __getattr__(self, name):
        function = getattr(self._library, name)

        def call(*arguments):
            self._calls.append(name)
            return function(*arguments)

        return call


@pytest.fixture
def c_calls(monkeypatch):
    """The names of the C functions the package calls, in order. What earlier tests left to the
    garbage collector is freed first: its destroy calls are not this test's."""
    gc.collect()
    calls = []
    for library in ("_lib", "_bare"):
        if hasattr(vorkal, library):
            monkeypatch.setattr(vorkal, library, Counting(getattr(vorkal, library), calls))
    return calls


def test_a_list_and_each_of_its_texts_take_one_call(machine, c_calls):
    adapters = machine.get_adapters_info()
    assert len(adapters) == 2 and all(a.name and a.driver_version for a in adapters)
    assert c_calls == ["vorkal_get_adapters_info"] + ["vorkal_adapter_driver_version", "vorkal_adapter_name"] * 2
    del c_calls[:]
    machine.get_displays_info()
    assert c_calls == ["vorkal_get_displays_info"]


def test_a_text_longer_than_the_first_buffer_is_read_whole(tmp_path, c_calls):
    from conftest import open_on
    scenario = tmp_path / "long-name.json"
    scenario.write_text(json.dumps({"adapters": [{"properties": {"AdapterNameBytes": [0xE9] * 232}}]}))
    wrapper = open_on(scenario)
    try:
        del c_calls[:]
        (adapter,) = wrapper.get_adapters_info()
    finally:
        wrapper.close_vorkal_library_handle()
    assert len(adapter.name) == 232 and len(set(adapter.name)) == 1 and len(adapter.name.encode("utf-8")) > 256
    assert c_calls.count("vorkal_adapter_name") == 2  # no room in the first buffer, then the read
