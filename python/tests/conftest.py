"""The simulated VorkalLib for the suite: VORKAL_SIM_PATH names it, VORKAL_SOURCE_DIR the
project (its scenarios, the C header and the C test's comparison with vorkalctl), VORKALCTL the
built vorkalctl. python/run-tests.sh sets all three."""
import importlib
import os
import pathlib
import sys

import pytest

import vorkal

SOURCE = pathlib.Path(os.environ["VORKAL_SOURCE_DIR"])
SIMULATOR = os.environ["VORKAL_SIM_PATH"]
EVERY_FEATURE = SOURCE / "examples" / "scenarios" / "every-feature.json"
FAULTS = SOURCE / "capi" / "tests" / "faults.json"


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
