"""Every generated method of vorkal.Wrapper called once, as the C program VORKAL_OPERATION_CALLS
calls every generated function of the operations table: in the same order, on adapter 0 and its
first display of the example scenario, with each record's default request (all zero). Each must
meet the result the C call met."""
import os
import subprocess

import vorkal
from vorkal import _records

from conftest import EVERY_FEATURE, SIMULATOR, opened


def c_calls():
    """[(C name, shape, record, whether a record goes in, result)] as the C program met them."""
    run = subprocess.run([os.environ["VORKAL_OPERATION_CALLS"], SIMULATOR], capture_output=True, text=True,
                         env=dict(os.environ, VORKAL_SIM_SCENARIO=str(EVERY_FEATURE)), check=True)
    calls = []
    for line in run.stdout.splitlines():
        if line.startswith("operation "):  # the library's log lines go to standard output as well
            _, c_name, _, shape, record, ins, result = line.split()
            calls.append((c_name, shape, record, ins == "some", int(result)))
    return calls


def test_every_generated_method_meets_the_result_of_its_c_function():
    calls = c_calls()
    assert len(calls) >= 12
    wrapper = opened(EVERY_FEATURE)
    try:
        met = call_each(wrapper, calls)
    finally:
        wrapper.close_vorkal_library_handle()
        wrapper.close()
    assert met == [(c_name, result) for c_name, _, _, _, result in calls]
    # Not all of them succeed: the default power request names no feature.
    assert any(result != 0 for *_, result in calls)


def call_each(wrapper, calls):
    display = next(d.target_id for d in wrapper.get_displays_info() if d.adapter_index == 0)
    met = []
    for c_name, shape, record, takes_record, result in calls:
        arguments = [0] + ([display] if shape in ("DisplayRecord", "Display") else [])
        if record != "void" and takes_record:
            kind = getattr(_records, record)
            arguments.append(kind._from_c(kind._new_c()))
        try:
            answer = getattr(wrapper, c_name)(*arguments)
            met.append((c_name, 0))
            if record != "void":
                assert isinstance(answer, getattr(_records, record)), c_name
        except vorkal.VorkalError as error:
            met.append((c_name, int(error.result)))
    return met
