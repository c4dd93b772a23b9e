"""The simulated VorkalLib for the suite: VORKAL_SIM_PATH names it, VORKAL_SOURCE_DIR the
project (its scenarios, the C header and the C test's comparison with vorkalctl), VORKALCTL the
built vorkalctl. python/run-tests.sh sets all three."""
import functools
import importlib
import os
import pathlib
import subprocess
import sys

import pytest

import vorkal

SOURCE = pathlib.Path(os.environ["VORKAL_SOURCE_DIR"])
SIMULATOR = os.environ["VORKAL_SIM_PATH"]
EVERY_FEATURE = SOURCE / "examples" / "scenarios" / "every-feature.json"
FAULTS = SOURCE / "capi" / "tests" / "faults.json"


@functools.lru_cache(maxsize=None)
def c_calls():
    """[(C name, shape, record, whether a record goes in, result)] of every generated function of
    the operations table, as the C program VORKAL_OPERATION_CALLS met them on every-feature.json."""
    run = subprocess.run([os.environ["VORKAL_OPERATION_CALLS"], SIMULATOR], capture_output=True, text=True,
                         env=dict(os.environ, VORKAL_SIM_SCENARIO=str(EVERY_FEATURE)), check=True)
    calls = []
    for line in run.stdout.splitlines():
        if line.startswith("operation "):  # the library's log lines go to standard output as well
            _, c_name, _, shape, record, ins, result = line.split()
            calls.append((c_name, shape, record, ins == "some", int(result)))
    return tuple(calls)


def generated_arguments(shape, record, takes_record, adapter_index=0, display_id=4352):
    """The arguments of a generated method by its shape: adapter 0 (or `adapter_index`), for a
    display's shape display 4352 (every-feature.json's first, or `display_id`), a default record
    where one goes in."""
    from vorkal import _records
    arguments = [adapter_index] + ([display_id] if shape in ("DisplayRecord", "Display") else [])
    if record != "void" and takes_record:
        kind = getattr(_records, record)
        arguments.append(kind._from_c(kind._new_c()))
    return arguments


def load_comparison():
    """The C test's comparison with vorkalctl (its key normalisation), reused here."""
    folder = str(SOURCE / "capi" / "tests")
    if folder not in sys.path:
        sys.path.append(folder)
    return importlib.import_module("compare_with_vorkalctl")


def open_on(scenario):
    os.environ["VORKAL_SIM_SCENARIO"] = str(scenario)
    vorkal.set_runtime_path(SIMULATOR)
    wrapper = vorkal.Wrapper()
    wrapper.initialize_vorkal_library_handle()
    return wrapper


def opened(scenario):
    wrapper = open_on(scenario)
    wrapper.get_adapters_info()
    wrapper.get_displays_info()
    return wrapper


@pytest.fixture
def machine():
    """A wrapper open on every-feature.json, its inventories taken."""
    wrapper = opened(EVERY_FEATURE)
    yield wrapper
    wrapper.close_vorkal_library_handle()


@pytest.fixture
def faulty():
    """A wrapper open on the C test's faults.json, its inventories taken."""
    wrapper = opened(FAULTS)
    yield wrapper
    wrapper.close_vorkal_library_handle()
