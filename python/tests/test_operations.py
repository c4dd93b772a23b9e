"""Every generated method of vorkal.Wrapper called once, as the C program VORKAL_OPERATION_CALLS
calls every generated function of the operations table: in the same order, on adapter 0 and its
first display of the example scenario, with each record's default request (all zero). Each must
meet the result the C call met."""
import vorkal
from vorkal import _records

from conftest import EVERY_FEATURE, c_calls, generated_arguments, opened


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
        arguments = generated_arguments(shape, record, takes_record, display_id=display)
        try:
            answer = getattr(wrapper, c_name)(*arguments)
            met.append((c_name, 0))
            if record != "void":
                assert isinstance(answer, getattr(_records, record)), c_name
        except vorkal.VorkalError as error:
            met.append((c_name, int(error.result)))
    return met
