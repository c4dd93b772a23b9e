"""Settings profiles and the topology watch, through the C library."""
import dataclasses
import errno
import json
import os
import subprocess

import pytest

import vorkal

from conftest import EVERY_FEATURE, SOURCE, opened

VORKALCTL = os.environ["VORKALCTL"]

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
        assert differences[0].adapter_match == vorkal.AdapterMatch.EXACT

        # The setting kept before a driver update that changed the revision matches by the ids.
        older = vorkal.Profile([dataclasses.replace(changed, revision_id=changed.revision_id + 1)])
        [difference] = older.diff(captured)
        assert difference.adapter_match == vorkal.AdapterMatch.BY_IDS
        assert difference.match_differences == (
            f"revision {changed.revision_id + 1} is now {changed.revision_id}".encode())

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


# ---- Profile files ---------------------------------------------------------------------------

def captured_profile():
    wrapper = opened(EVERY_FEATURE)
    try:
        return vorkal.Profile.capture(wrapper)
    finally:
        wrapper.close_vorkal_library_handle()


def test_a_profile_round_trips_through_its_file_its_dict_and_json(tmp_path):
    captured = captured_profile()
    document = captured.to_dict()
    assert document["Version"] == 2 and document["Machine"]["Adapters"][0]["Name"] == "Simulated Integrated Graphics"
    captured.save(tmp_path / "office.json")
    loaded = vorkal.Profile.load(tmp_path / "office.json")
    assert loaded.settings() == captured.settings()
    assert loaded.to_dict() == document and loaded.diff(captured) == []
    assert json.loads((tmp_path / "office.json").read_text()) == document
    again = vorkal.Profile.from_dict(json.loads(json.dumps(document)))
    assert again.settings() == captured.settings() and again.diff(captured) == []


def test_a_setting_round_trips_through_its_dict_and_json():
    for setting in captured_profile().settings():
        entry = setting.to_dict()
        assert entry["Adapter"]["Name"] == setting.adapter_name.decode("utf-8")
        assert ("TargetId" in entry) == setting.has_display
        assert vorkal.Setting.from_dict(json.loads(json.dumps(entry))) == setting
    scaling = next(s for s in captured_profile().settings() if s.kind == vorkal.SettingKind.SCALING)
    assert scaling.to_dict()["Setting"] == "scaling" and scaling.to_dict()["Value"]["Enable"] is True


def test_a_setting_carries_the_fields_it_names():
    standard = next(s for s in captured_profile().settings()
                    if s.kind == vorkal.SettingKind.VIDEO
                    and s.video_feature == vorkal.VideoFeature.STANDARD_COLOR_CORRECTION)
    assert standard.named == 0b11111  # a capture names every field: enable and the four channels
    standard.named = 0b10  # Brightness alone
    assert standard.to_dict()["Value"] == {"Brightness": standard.video.standard_color_correction.brightness}
    kept = vorkal.Profile([standard])
    assert [s.named for s in kept.settings()] == [0b10]
    assert kept.to_dict()["Adapters"][0]["Settings"] == {"video/standard-color-correction": standard.to_dict()["Value"]}
    assert vorkal.Setting.from_dict(standard.to_dict()).named == 0b10
    # Naming a field the kind has not is refused.
    standard.named = 0b100000
    with pytest.raises(vorkal.InvalidArgument):
        vorkal.Profile([standard])


def test_what_vorkalctl_saves_python_loads_and_what_python_saves_vorkalctl_reads(tmp_path):
    saved = tmp_path / "saved.json"
    subprocess.run([VORKALCTL, "--sim", str(EVERY_FEATURE), "save", "-o", str(saved)], check=True,
                   capture_output=True)
    assert vorkal.Profile.load(saved).settings() == captured_profile().settings()
    vorkal.Profile.load(saved).save(tmp_path / "again.json")
    assert (tmp_path / "again.json").read_bytes() == saved.read_bytes()
    diff = subprocess.run([VORKALCTL, "--json", "--sim", str(EVERY_FEATURE), "diff", str(tmp_path / "again.json")],
                          capture_output=True, text=True)
    assert diff.returncode == 0 and json.loads(diff.stdout)["Differences"] == []


def test_a_document_that_is_none_raises_with_its_reason(tmp_path):
    folder = tmp_path / "a-folder"
    folder.mkdir()
    deep = tmp_path / "deep.json"
    deep.write_text("[" * 20000 + "]" * 20000)
    large = tmp_path / "large.json"
    large.write_bytes(b" " * (16 * 1024 * 1024 + 1))
    syntax = tmp_path / "syntax.json"
    syntax.write_text('{\n  "Version": tru,\n}')
    missing = tmp_path / "nope.json"
    cases = [(folder, "cannot read %s: it is a folder" % folder),
             (deep, "%s: nested more than 64 levels deep" % deep),
             (large, "cannot read %s: it is larger than 16 MiB (16777217 bytes)" % large),
             (syntax, "%s: line 2, column 17: not JSON: unexpected ','" % syntax),
             (missing, "cannot read %s: %s" % (missing, os.strerror(errno.ENOENT)))]
    if os.name != "nt":
        fifo = tmp_path / "fifo.json"
        os.mkfifo(fifo)
        cases += [(fifo, "cannot read %s: it is a FIFO, not a file" % fifo),
                  ("/dev/zero", "cannot read /dev/zero: it is a device, not a file")]
    for path, message in cases:
        with pytest.raises(vorkal.DocumentError) as raised:
            vorkal.Profile.load(path)
        assert raised.value.result == vorkal.Result.DOCUMENT and raised.value.operation == "vorkal_profile_read_file"
        assert raised.value.message == message
    with pytest.raises(vorkal.DocumentError) as raised:
        captured_profile().save(folder)
    assert raised.value.message == "cannot write %s: it is a folder" % folder
    with pytest.raises(vorkal.DocumentError) as raised:
        vorkal.Profile.from_dict({"Version": 3, "Machine": {"Adapters": []}, "Adapters": []})
    assert "/Version: expected a profile of version 1" in raised.value.message
    with pytest.raises(vorkal.DocumentError) as raised:
        vorkal.Setting.from_dict({"Adapter": {}, "Setting": "scaling", "Value": {}})
    assert raised.value.message.startswith('(buffer): line 1, column 2: /Adapter: expected an object with "VendorId"')
    with pytest.raises(ValueError):
        vorkal.Profile.from_dict({"Version": float("nan")})


def test_a_failed_adapter_listing_raises_from_capture_and_apply():
    """A closed wrapper's listing fails: once capture gave an empty profile, and apply reported
    every setting "adapter not present"."""
    wrapper = opened(EVERY_FEATURE)
    wanted = vorkal.Profile.capture(wrapper)
    wrapper.close_vorkal_library_handle()
    with pytest.raises(vorkal.OperationFailed) as caught:
        vorkal.Profile.capture(wrapper)
    assert caught.value.operation == "GetAdaptersInfo"
    with pytest.raises(vorkal.OperationFailed) as caught:
        wanted.apply(wrapper)
    assert caught.value.operation == "GetAdaptersInfo"


def test_a_set_that_is_not_taken_is_judged_so(tmp_path):
    """The simulator answers the LACE set with success and stores nothing: not taken, with what
    the set should have brought."""
    scenario = json.loads(EVERY_FEATURE.read_text())
    scenario["results"] = {"vklSetLACEConfig": 0}
    path = tmp_path / "ignoring.json"
    path.write_text(json.dumps(scenario))
    wrapper = opened(path)
    try:
        captured = vorkal.Profile.capture(wrapper)
        lace = next(s for s in captured.settings() if s.kind == vorkal.SettingKind.LACE)
        wanted = vorkal.Profile([dataclasses.replace(lace, enable=not lace.enable)])
        results = wanted.apply(wrapper)
        assert [r.state for r in results] == [vorkal.SettingState.NOT_TAKEN]
        assert results[0].has_expected and results[0].expected.enable == (not lace.enable)
        assert results[0].value.enable == lace.enable
    finally:
        wrapper.close_vorkal_library_handle()


def test_an_apply_is_taken_back_by_its_undo():
    wrapper = opened(EVERY_FEATURE)
    try:
        before = vorkal.Profile.capture(wrapper)
        sharpness = next(s for s in before.settings()
                         if s.kind == vorkal.SettingKind.VIDEO and s.video_feature == vorkal.VideoFeature.SHARPNESS)
        changed = dataclasses.replace(sharpness, video=dataclasses.replace(
            sharpness.video, sharpness=dataclasses.replace(sharpness.video.sharpness,
                                                           value=sharpness.video.sharpness.value + 7)))
        wanted = vorkal.Profile([changed])
        assert wanted.undo().settings() == []  # nothing applied yet
        assert [r.state for r in wanted.apply(wrapper)] == [vorkal.SettingState.APPLIED]
        undo = wanted.undo()
        assert [s.video.sharpness.value for s in undo.settings()] == [sharpness.video.sharpness.value]
        reverted = undo.revert(wrapper)
        assert [r.state for r in reverted] == [vorkal.SettingState.APPLIED]
        assert reverted[0].value.video.sharpness.value == sharpness.video.sharpness.value
        assert before.diff(vorkal.Profile.capture(wrapper)) == []
    finally:
        wrapper.close_vorkal_library_handle()
