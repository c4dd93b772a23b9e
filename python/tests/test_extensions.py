"""Settings profiles and the topology watch, through the C library."""
import dataclasses

import vorkal

from conftest import EVERY_FEATURE, SOURCE, opened

TIMELINE = SOURCE / "capi" / "tests" / "extensions.json"


def test_a_changed_setting_is_diffed_applied_and_read_back():
    wrapper = opened(EVERY_FEATURE)
    try:
        captured = vorkal.Profile.capture(wrapper)
        settings = captured.settings()
        sharpness = next(s for s in settings
                         if s.kind == vorkal.SettingKind.VIDEO and s.video_feature == vorkal.VideoFeature.SHARPNESS)
        assert sharpness.adapter_name == b"Simulated Integrated Graphics"
        wanted_value = sharpness.video.sharpness.value + 7
        changed = dataclasses.replace(sharpness, video=dataclasses.replace(
            sharpness.video, sharpness=dataclasses.replace(sharpness.video.sharpness, value=wanted_value)))
        wanted = vorkal.Profile(settings)
        wanted.add(changed)  # replaces the captured one

        differences = wanted.diff(captured)
        assert [d.state for d in differences] == [vorkal.SettingState.DIFFERS]
        assert differences[0].value.video.sharpness.value == sharpness.video.sharpness.value

        results = wanted.apply(wrapper)
        assert [r.state for r in results] == [vorkal.SettingState.APPLIED]
        assert results[0].has_value and results[0].value.video.sharpness.value == wanted_value
        assert wanted.diff(vorkal.Profile.capture(wrapper)) == []
        assert wanted.apply(wrapper) == []
    finally:
        wrapper.close_vorkal_library_handle()


def test_a_copied_profile_keeps_names_that_fill_the_vendors_field():
    """Three adapters of the same ids: 232 'A' unterminated, 231 'A', 200 bytes of no UTF-8."""
    wrapper = opened(SOURCE / "capi" / "tests" / "names.json")
    try:
        captured = vorkal.Profile.capture(wrapper)
        settings = captured.settings()
        names = sorted({s.adapter_name for s in settings}, key=len)
        assert names[:2] == [b"A" * 231, b"A" * 232]
        assert names[2].decode("utf-8") == "\ufffd" * 200
        copy = vorkal.Profile(settings)
        assert copy.settings() == settings
        assert copy.diff(captured) == []
        assert copy.apply(wrapper) == []
    finally:
        wrapper.close_vorkal_library_handle()


def test_the_watch_reports_the_timeline_once_in_order():
    wrapper = opened(TIMELINE)  # enumeration 1
    try:
        watch = vorkal.TopologyWatch(wrapper)
        kinds = vorkal.TopologyChangeKind
        wrapper.get_adapters_info()  # enumeration 2
        first = watch.poll()  # enumeration 3: display 8 attached
        assert [(c.kind, c.display.target_id) for c in first] == [
            (kinds.ADAPTER_ADDED, 0), (kinds.DISPLAY_ATTACHED, 7), (kinds.DISPLAY_ATTACHED, 8)]
        assert first[0].adapter.adapter_id.low_part == 4096
        assert watch.poll() == []  # enumeration 4
        assert [(c.kind, c.display.target_id) for c in watch.poll()] == [(kinds.DISPLAY_REMOVED, 7)]
        assert watch.poll() == []
    finally:
        wrapper.close_vorkal_library_handle()
