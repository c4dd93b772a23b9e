"""scripts/generate-bindings.py on a copy of the tables and the files it writes: a hand edit or a
changed row is caught by --check, a new row gives its declaration, signature, externs and methods
(or a new feature its enumeration members and records) where they belong (and they compile, where
the compilers are at hand), and a row it cannot write from is refused."""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(__file__).resolve().parents[2]
GENERATOR = SOURCE / "scripts" / "generate-bindings.py"
TABLE = "wrapper/Operations.inc"
RECORDS = "capi/Records.inc"
FEATURES = "video/Features.inc"
FILES = ("capi/vorkal.h", "capi/Records.h", "python/vorkal/_records.py", "python/vorkal/_native.py",
         "python/vorkal/__init__.py", "dotnet/Vorkal/Native.cs", "dotnet/Vorkal/Vorkal.cs")

# One made-up row of each generated shape, each in a section of its own kind of record, added
# after the section's last row (wherever a real row ends it).
NEW_ROWS = {
    "Power features": [
        'VORKAL_OPERATION(GetFakeCaps, AdapterValue, LaceSettingRequest, Displays, get_fake_caps, (), (Enable), '
        '("vklGetLACEConfig"), (), (), fake_caps, ("A made-up read;", "its second line."))',
        'VORKAL_OPERATION(GetSetFake, AdapterRecord, LaceSettingRequest, Displays, get_set_fake, (IsSet, Enable), '
        '(Enable), ("vklGetLACEConfig"), ("vklSetLACEConfig"), (), request, ())'],
    "Scaling and output format": [
        'VORKAL_OPERATION(GetFakeScaling, DisplayRecord, DisplayScalingValues, Displays, get_fake_scaling, (), '
        '(ScalingType), ("vklGetCurrentScaling"), (), (), scaling, ())',
        'VORKAL_OPERATION(SetFakeScaling, DisplayRecord, DisplayScalingValues, Displays, set_fake_scaling, '
        '(ScalingType), (), ("vklGetCurrentScaling"), ("vklSetCurrentScaling"), (), scaling, ())',
        'VORKAL_OPERATION(ResetFake, Display, void, Displays, reset_fake, (), (), (), ("vklGetSetWireFormat"), (), '
        'void, ("Made up."))'],
}

# What the rows above give, file by file (each block a run of whole lines).
EXPECTED = {
    "capi/vorkal.h": [
        "/* A made-up read;\n"
        " * its second line. */\n"
        "VORKAL_C_API vorkal_result vorkal_get_fake_caps(vorkal_wrapper* wrapper, uint32_t adapter_index,\n"
        "                                                vorkal_lace_setting_request* fake_caps);\n"
        "VORKAL_C_API vorkal_result vorkal_get_set_fake(vorkal_wrapper* wrapper, uint32_t adapter_index,\n"
        "                                               vorkal_lace_setting_request* request);\n"
        "/* END GENERATED */\n",
        "VORKAL_C_API vorkal_result vorkal_get_fake_scaling(vorkal_wrapper* wrapper, uint32_t adapter_index, uint32_t display_id,\n"
        "                                                   vorkal_display_scaling_values* scaling);\n"
        "VORKAL_C_API vorkal_result vorkal_set_fake_scaling(vorkal_wrapper* wrapper, uint32_t adapter_index, uint32_t display_id,\n"
        "                                                   vorkal_display_scaling_values* scaling);\n"
        "/* Made up. */\n"
        "VORKAL_C_API vorkal_result vorkal_reset_fake(vorkal_wrapper* wrapper, uint32_t adapter_index, uint32_t display_id);\n"
        "/* END GENERATED */\n"],
    "python/vorkal/_native.py": [
        '    "vorkal_get_fake_caps": (_wrapper, _u32, _p(r.LaceSettingRequest._c)),\n'
        '    "vorkal_get_set_fake": (_wrapper, _u32, _p(r.LaceSettingRequest._c)),\n',
        '    "vorkal_get_fake_scaling": (_wrapper, _u32, _u32, _p(r.DisplayScalingValues._c)),\n'
        '    "vorkal_set_fake_scaling": (_wrapper, _u32, _u32, _p(r.DisplayScalingValues._c)),\n'
        '    "vorkal_reset_fake": (_wrapper, _u32, _u32),\n'],
    "python/vorkal/__init__.py": [
        "    def get_fake_caps(self, adapter_index):\n"
        "        record = _records.LaceSettingRequest\n"
        "        struct = record._new_c()\n"
        '        result = _bare.vorkal_get_fake_caps(self._handle, _index(adapter_index, "adapter_index"), _byref(struct))\n'
        "        if result:\n"
        '            _raise(result, "GetFakeCaps")\n'
        "        return record._from_c(struct)\n"
        "\n"
        "    def get_set_fake(self, adapter_index, request):\n"
        "        record = _records.LaceSettingRequest\n"
        '        struct = record._to_c(request, "request")\n'
        '        result = _bare.vorkal_get_set_fake(self._handle, _index(adapter_index, "adapter_index"), _byref(struct))\n',
        "    def set_fake_scaling(self, adapter_index, display_id, scaling):\n"
        "        record = _records.DisplayScalingValues\n"
        '        struct = record._to_c(scaling, "scaling")\n'
        '        result = _bare.vorkal_set_fake_scaling(self._handle, _index(adapter_index, "adapter_index"),\n'
        '                                               _index(display_id, "display_id"), _byref(struct))\n'
        "        if result:\n"
        '            _raise(result, "SetFakeScaling")\n'
        "        return record._from_c(struct)\n"
        "\n"
        "    def reset_fake(self, adapter_index, display_id):\n"
        '        result = _bare.vorkal_reset_fake(self._handle, _index(adapter_index, "adapter_index"),\n'
        '                                         _index(display_id, "display_id"))\n'
        "        if result:\n"
        '            _raise(result, "ResetFake")\n'],
    "dotnet/Vorkal/Native.cs": [
        "        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_get_fake_caps(IntPtr wrapper, "
        "uint adapterIndex, ref LaceSettingRequest fakeCaps);\n"
        "        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_get_set_fake(IntPtr wrapper, "
        "uint adapterIndex, ref LaceSettingRequest request);\n"
        "\n",
        "        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_reset_fake(IntPtr wrapper, "
        "uint adapterIndex, uint displayId);\n"
        "\n"],
    "dotnet/Vorkal/Vorkal.cs": [
        "        public void GetFakeCaps(uint adapterIndex, out LaceSettingRequest fakeCaps)\n"
        "        {\n"
        "            fakeCaps = new LaceSettingRequest { Size = SizeOf<LaceSettingRequest>() };\n"
        '            Library.Check(Api.vorkal_get_fake_caps(Handle, adapterIndex, ref fakeCaps), "GetFakeCaps");\n'
        "        }\n"
        "\n"
        "        public void GetSetFake(uint adapterIndex, ref LaceSettingRequest request)\n"
        "        {\n"
        "            request.Size = SizeOf<LaceSettingRequest>();\n",
        "        public void SetFakeScaling(uint adapterIndex, uint displayId, ref DisplayScalingValues scaling)\n"
        "        {\n"
        "            scaling.Size = SizeOf<DisplayScalingValues>();\n"
        '            Library.Check(Api.vorkal_set_fake_scaling(Handle, adapterIndex, displayId, ref scaling), "SetFakeScaling");\n'
        "        }\n"
        "\n"
        "        public void ResetFake(uint adapterIndex, uint displayId)\n"
        "        {\n"
        '            Library.Check(Api.vorkal_reset_fake(Handle, adapterIndex, displayId), "ResetFake");\n'
        "        }\n"],
}


def read(path):
    with open(path, newline="") as f:
        return f.read()


def section_end(table, title):
    """(the line where the last row of the section `title` starts, the section's last line), as
    the generator numbers them (from 1)."""
    lines = table.split("\n")
    heading = next(i for i, line in enumerate(lines) if line.startswith("// ---- " + title + " "))
    end = next((i for i in range(heading + 1, len(lines)) if lines[i].startswith("// ----")), len(lines))
    while not lines[end - 1].strip():
        end -= 1
    last_row = max(i for i in range(heading, end) if re.match(r"\s*VORKAL_OPERATION\(", lines[i]))
    return last_row + 1, end


def with_fields(records, name, rows):
    """The records table with `rows` (lines of text) after the last field of the record `name`,
    wherever the record stands in its section."""
    lines = records.split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("VORKAL_RECORD(%s," % name))
    end = next(i for i in range(start + 1, len(lines)) if not lines[i].strip() or lines[i].startswith("//"))
    return "\n".join(lines[:end] + list(rows) + lines[end:])


def with_rows(table, title, rows):
    """The table with `rows` (lines of text) after the last row of the section `title`."""
    _, end = section_end(table, title)
    lines = table.split("\n")
    return "\n".join(lines[:end] + list(rows) + lines[end:])


class Generator(unittest.TestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="generate-bindings-"))
        self.addCleanup(shutil.rmtree, self.root)
        for path in (TABLE, RECORDS, FEATURES) + FILES:
            (self.root / path).parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(SOURCE / path, self.root / path)

    def run_generator(self, *options):
        return subprocess.run([sys.executable, str(GENERATOR), "--root", str(self.root), *options],
                              capture_output=True, text=True)

    def edit(self, path, old, new):
        text = read(self.root / path)
        self.assertIn(old, text, path)
        with open(self.root / path, "w", newline="") as f:
            f.write(text.replace(old, new, 1))

    def assert_stale(self, paths):
        """--check fails and its diff shows exactly `paths`; its output."""
        check = self.run_generator("--check")
        self.assertEqual(check.returncode, 1, check.stdout + check.stderr)
        self.assertEqual(re.findall(r"^--- (\S+) \(as it is\)$", check.stdout, re.M), list(paths))
        return check.stdout

    def assert_refused(self, path, text, refusal):
        """With `path` holding `text`, both runs refuse with `refusal` and write nothing."""
        with open(self.root / path, "w", newline="") as f:
            f.write(text)
        for options in ((), ("--check",)):
            run = self.run_generator(*options)
            self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
            self.assertIn(refusal, run.stderr)
        self.assertEqual({p: read(self.root / p) for p in FILES}, {p: read(SOURCE / p) for p in FILES})

    def test_a_hand_edit_of_any_region_fails_the_check_and_regenerating_restores_it(self):
        edits = [  # file, a line's text as generated, as edited by hand
            ("capi/vorkal.h", "vorkal_lace_setting_request* request);", "vorkal_lace_setting_request* lace);"),
            ("python/vorkal/_native.py", '"vorkal_get_set_dpst": (_wrapper, _u32,', '"vorkal_get_set_dpst": (_wrapper, _i32,'),
            ("python/vorkal/__init__.py", '_raise(result, "GetSetDpst")', '_raise(result, "GetSetDPST")'),
            ("dotnet/Vorkal/Native.cs", "vorkal_get_set_dpst(IntPtr wrapper, uint", "vorkal_get_set_dpst(IntPtr wrapper, int"),
            ("dotnet/Vorkal/Vorkal.cs", "request.Size = SizeOf<DpstSettingRequest>();", "request.Size = 0;"),
            # The records' regions.
            ("capi/vorkal.h", "    int32_t lrr;\n", "    uint32_t lrr;\n"),
            ("capi/Records.h", "Convert(to.dpst_info.level, from.DpstInfo.Level);", "Convert(to.dpst_info.level, 0);"),
            ("python/vorkal/_records.py", "    custom_scaling_x: U32 = 0", "    custom_scaling_x: I32 = 0"),
            ("dotnet/Vorkal/Native.cs", "public uint CustomScalingY;", "public int CustomScalingY;"),
        ]
        for path, generated, edited in edits:
            with self.subTest(path=path, edited=edited):
                original = read(self.root / path)
                self.edit(path, generated, edited)
                diff = self.assert_stale([path])
                self.assertRegex(diff, r"\n-[^\n]*" + re.escape(edited))
                self.assertRegex(diff, r"\n\+[^\n]*" + re.escape(generated))
                self.assertEqual(self.run_generator().returncode, 0)
                self.assertEqual(read(self.root / path), original)

    def test_a_row_changed_without_regenerating_fails_the_check(self):
        self.edit(TABLE, "DpstSettingRequest, Displays, get_set_dpst, (RequestType, PowerSource, PowerPlan, DpstEnable, "
                         "DpstInfo), (DpstEnable, DpstInfo), (\"vklGetPowerOptimizationSetting\"), "
                         "(\"vklSetPowerOptimizationSetting\"), (), request,",
                  "DpstSettingRequest, Displays, get_set_dpst, (RequestType, PowerSource, PowerPlan, DpstEnable, "
                  "DpstInfo), (DpstEnable, DpstInfo), (\"vklGetPowerOptimizationSetting\"), "
                  "(\"vklSetPowerOptimizationSetting\"), (), dpst_request,")
        # The Python signature names no argument; every other file does.
        stale = [p for p in FILES if p not in ("python/vorkal/_native.py", "capi/Records.h", "python/vorkal/_records.py")]
        self.assert_stale(stale)
        self.assertEqual(self.run_generator().returncode, 0)
        self.assertIn("vorkal_dpst_setting_request* dpst_request);", read(self.root / "capi/vorkal.h"))
        self.assertIn("ref DpstSettingRequest dpstRequest)", read(self.root / "dotnet/Vorkal/Vorkal.cs"))
        self.assertEqual(self.run_generator("--check").returncode, 0)

    def test_new_rows_give_their_five_pieces_in_their_sections(self):
        for title, rows in NEW_ROWS.items():
            table = with_rows(read(self.root / TABLE), title, rows)
            with open(self.root / TABLE, "w", newline="") as f:
                f.write(table)
        self.assertEqual(self.run_generator("--check").returncode, 1)
        written = self.run_generator()
        self.assertEqual(written.returncode, 0, written.stderr)
        for path, blocks in EXPECTED.items():
            text = read(self.root / path)
            for block in blocks:
                self.assertTrue(block in text, "%s lacks:\n%s" % (path, block))
        header = read(self.root / "capi/vorkal.h")
        video = header.index('/* BEGIN GENERATED: operations "Video processing"')
        self.assertLess(header.index("vorkal_get_fake_caps("), header.index('"Scaling and output format"'))
        self.assertLess(header.index("vorkal_reset_fake("), video)
        self.assertGreater(header.index("vorkal_reset_fake("), header.index('"Scaling and output format"'))
        # The same table gives the same bytes.
        before = {path: read(self.root / path) for path in FILES}
        self.assertEqual(self.run_generator().stdout, "")
        self.assertEqual({path: read(self.root / path) for path in FILES}, before)
        self.assertEqual(self.run_generator("--check").returncode, 0)
        self.compiles()

    def compiles(self):
        """The written files with the new rows in them are valid C99 in clang-format's form, valid
        Python, and C# that Mono's compiler takes (each where its tool is installed)."""
        for path in ("python/vorkal/_native.py", "python/vorkal/__init__.py"):
            compile(read(self.root / path), path, "exec")
        header = str(self.root / "capi/vorkal.h")
        if shutil.which("cc"):
            run = subprocess.run(["cc", "-std=c99", "-pedantic", "-Werror", "-fsyntax-only", "-x", "c", header],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
        if shutil.which("clang-format-14"):
            run = subprocess.run(["clang-format-14", "--style=file:" + str(SOURCE / ".clang-format"), "--dry-run",
                                  "--Werror", header], capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
        if shutil.which("mcs"):
            sources = [str(self.root / "dotnet/Vorkal/Native.cs"), str(self.root / "dotnet/Vorkal/Vorkal.cs")]
            run = subprocess.run(["mcs", "-langversion:7", "-warnaserror", "-target:library",
                                  "-out:" + str(self.root / "Vorkal.dll")] + sources, capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)

    def test_a_new_field_is_one_row_of_the_records_table(self):
        """One VORKAL_FIELD row gives the field in vorkal.h, both conversions of Records.h, the
        Python class and the C# struct, and the files still compile."""
        records = with_fields(read(self.root / RECORDS), "lace_setting_request",
                              ['VORKAL_FIELD(uint32_t, strength, U32, uint, Strength, ("made up"))',
                               "VORKAL_FIELD(int32_t, source, (PowerSource, DC), int,", "    PowerSource, ())"])
        with open(self.root / RECORDS, "w", newline="") as f:
            f.write(records)
        self.assert_stale(["capi/vorkal.h", "capi/Records.h", "python/vorkal/_records.py", "dotnet/Vorkal/Native.cs"])
        self.assertEqual(self.run_generator().returncode, 0)
        expected = {
            "capi/vorkal.h": "    int32_t is_set;\n"
                             "    int32_t enable;    /* in for a change; a read ORs into it */\n"
                             "    uint32_t strength; /* made up */\n"
                             "    int32_t source;\n"
                             "} vorkal_lace_setting_request;\n",
            "capi/Records.h": "        Convert(to.Enable, from.enable);\n"
                              "        Convert(to.Strength, from.strength);\n"
                              "        Convert(to.PowerSource, from.source);\n"
                              "    }\n"
                              "    static void Out(const Cpp& from, vorkal_lace_setting_request& to) {\n"
                              "        Convert(to.is_set, from.IsSet);\n"
                              "        Convert(to.enable, from.Enable);\n"
                              "        Convert(to.strength, from.Strength);\n"
                              "        Convert(to.source, from.PowerSource);\n",
            "python/vorkal/_records.py": "class LaceSettingRequest:\n"
                                         "    is_set: bool = False\n"
                                         "    enable: bool = False\n"
                                         "    strength: U32 = 0\n"
                                         "    source: Annotated[PowerSource, ctypes.c_int32] = PowerSource.DC\n",
            "dotnet/Vorkal/Native.cs": "        public int Enable;\n"
                                       "        public uint Strength;\n"
                                       "        public int Source;\n"
                                       "    }\n",
        }
        for path, block in expected.items():
            self.assertTrue(block in read(self.root / path), "%s lacks:\n%s" % (path, block))
        self.assertEqual(self.run_generator("--check").returncode, 0)
        self.compiles()

    def test_a_row_laid_out_like_any_code_gives_the_same_files(self):
        """The preprocessor reads the rows: an indented row, one that spans lines and one between
        comments give what the one-line row gives."""
        before = {p: read(self.root / p) for p in FILES}
        text = read(self.root / TABLE)
        lace = next(l for l in text.split("\n") if l.startswith("VORKAL_OPERATION(GetSetLace,"))
        scaling = next(l for l in text.split("\n") if l.startswith("VORKAL_OPERATION(GetCurrentScaling,"))
        self.edit(TABLE, lace, "    " + lace)
        self.edit(TABLE, scaling, scaling.replace(", ", ",\n    /* a column */ ").replace("(ScalingType, ", "(ScalingType,\n"))
        self.assertEqual(self.run_generator("--check").returncode, 0, self.run_generator("--check").stdout)
        written = self.run_generator()
        self.assertEqual((written.returncode, written.stdout), (0, ""))
        self.assertEqual({p: read(self.root / p) for p in FILES}, before)

    def test_files_with_crlf_line_ends_are_checked_and_written_with_them(self):
        for path in FILES + (TABLE,):
            text = read(self.root / path)
            with open(self.root / path, "w", newline="") as f:
                f.write(text.replace("\n", "\r\n"))
        crlf = {p: read(self.root / p) for p in FILES}
        check = self.run_generator("--check")
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.edit("capi/vorkal.h", "vorkal_lace_setting_request* request);", "vorkal_lace_setting_request* lace);")
        self.assert_stale(["capi/vorkal.h"])
        self.assertEqual(self.run_generator().returncode, 0)
        self.assertEqual({p: read(self.root / p) for p in FILES}, crlf)

    def test_a_records_table_the_generator_cannot_write_from_is_refused(self):
        cases = [  # what is added after the last field of vorkal_lace_setting_request, what the refusal says
            ('VORKAL_FIELD(int32_t, lambda, bool, int, Lambda, ())', '(lace_setting_request.lambda): the field "lambda" is '
             'a keyword in Python'),
            ('VORKAL_FIELD(int32_t, delete, bool, int, Delete, ())', 'the field "delete" is a keyword in C++'),
            ('VORKAL_FIELD(int32_t, level, U32, uint, Level, ("up to 100 */ or so"))', 'holds "*/"'),
            ('VORKAL_FIELD_NOTE(("END GENERATED"))\nVORKAL_FIELD(int32_t, level, U32, uint, Level, ())',
             'the doc line "END GENERATED" holds "END GENERATED"'),
            ('VORKAL_FIELD(int32_t, level, U32, uint, Level)', "5 columns, not 6"),
            ('VORKAL_FIELD(int64_t, level, U32, uint, Level, ())', "the C type 'int64_t' is none of"),
            ('VORKAL_FIELD(int32_t, plan, PowerPlan, int, PowerPlan, ())', "the enumeration PowerPlan needs its default"),
            ('VORKAL_FIELD(int32_t, level, float, int, Level, ())', "a int32_t field is no float in Python"),
            ('VORKAL_FIELD(int32_t, level, U32, long, Level, ())', "a int32_t field is uint or int or bool or float in C#"),
            ('VORKAL_FIELD(int32_t, level, U32, int, void, ())', "the record has a C++ record, so the field needs its member"),
            ('VORKAL_FIELD(int32_t, enable, bool, int, Enable, ())', "a second field enable"),
            ('VORKAL_FIELD(vorkal_setting, wanted, Setting, void, Wanted, ())', "the C type 'vorkal_setting' is none of"),
            ('VORKAL_RECORD(fake, Fake, object, void, void, Plain, ())\nVORKAL_FIELD(int32_t, a, I32, int, void, ())',
             'the record "object" is a keyword in C#'),
            ('VORKAL_RECORD(fake, Fake, Fake, void, void, Plain, ())', "(fake): a record without fields"),
            ('VORKAL_FIELDS(int32_t, level, U32, int, Level, ())', 'text that is no row: "VORKAL_FIELDS(int32_t, level,'),
        ]
        original = read(self.root / RECORDS)
        for added, refusal in cases:
            with self.subTest(refusal):
                self.assert_refused(RECORDS, with_fields(original, "lace_setting_request", added.split("\n")), refusal)

    def last_feature(self):
        """(number, Name, ENUMERATOR, c_name) of the features table's last feature, and the number of
        a made-up one after it, with a gap (the vendor's numbering may skip one)."""
        rows = re.findall(r"^VORKAL_VIDEO_FEATURE\((\d+), (\w+), (\w+), (\w+),", read(self.root / FEATURES), re.M)
        number, name, enumerator, c_name = rows[-1]
        return (int(number), name, enumerator, c_name), int(number) + 2

    def add_feature(self, rows):
        """`rows` after the last row of the features table."""
        text = read(self.root / FEATURES)
        last = [l for l in text.split("\n") if l.startswith("VORKAL_VIDEO_")][-1]
        self.edit(FEATURES, last + "\n", last + "\n" + rows + "\n")

    def test_a_new_feature_is_its_rows_of_the_features_table(self):
        """A made-up inline feature, its row and its two field rows, gives its member of each
        enumeration, its value record in each language and its member of the request."""
        (number, name, enumerator, c_name), fake = self.last_feature()
        self.add_feature("VORKAL_VIDEO_FEATURE(%d, FakeGlow, FAKE_GLOW, fake_glow, InlineLevel)\n" % fake +
                         "VORKAL_VIDEO_FIELD(FakeGlow, Enable, enable, Flag)\n"
                         "VORKAL_VIDEO_FIELD(FakeGlow, Value, value, Unsigned)")
        self.assert_stale(["capi/vorkal.h", "capi/Records.h", "python/vorkal/_records.py", "dotnet/Vorkal/Native.cs",
                           "dotnet/Vorkal/Vorkal.cs"])
        self.assertEqual(self.run_generator().returncode, 0)
        expected = {
            "capi/vorkal.h": ["    VORKAL_VIDEO_%s = %d,\n" % (enumerator, number) +
                              "    VORKAL_VIDEO_FAKE_GLOW = %d\n" % fake +
                              "};\n",
                              "typedef struct vorkal_fake_glow_values {\n"
                              "    int32_t enable;\n"
                              "    uint32_t value;\n"
                              "} vorkal_fake_glow_values;\n",
                              "    vorkal_%s_values %s;\n" % (c_name, c_name) +
                              "    vorkal_fake_glow_values fake_glow;\n"
                              "} vorkal_video_settings_request;\n"],
            "capi/Records.h": ["        Convert(to.FakeGlow.Enable, from.fake_glow.enable);\n"
                               "        Convert(to.FakeGlow.Value, from.fake_glow.value);\n"],
            "python/vorkal/_records.py": ["    %s = %d\n" % (enumerator, number) +
                                          "    FAKE_GLOW = %d\n" % fake +
                                          "# END GENERATED\n",
                                          "class FakeGlowValues:\n"
                                          "    enable: bool = False\n"
                                          "    value: U32 = 0\n",
                                          "    fake_glow: FakeGlowValues = _new(FakeGlowValues)\n"],
            "dotnet/Vorkal/Native.cs": ["    public partial struct FakeGlowValues\n",
                                        "        public FakeGlowValues FakeGlow;\n"],
        }
        for path, blocks in expected.items():
            for block in blocks:
                self.assertTrue(block in read(self.root / path), "%s lacks:\n%s" % (path, block))
        # The C# enumeration's last members, wherever its line breaks fall.
        self.assertRegex(read(self.root / "dotnet/Vorkal/Vorkal.cs"),
                         r"\b%s = %d,\s+FakeGlow = %d,\n    }\n" % (name, number, fake))
        self.assertEqual(self.run_generator("--check").returncode, 0)
        self.compiles()

    def test_a_features_table_the_generator_cannot_write_from_is_refused(self):
        (number, _, _, _), fake = self.last_feature()
        cases = [  # what is added after the table's last row, what the refusal says
            ("VORKAL_VIDEO_FEATURE(9, FakeGlow, FAKE_GLOW, fake_glow)", FEATURES + ":{added}: 4 columns, not 5"),
            ("VORKAL_VIDEO_FEATURE(9, FakeGlow, FAKE_GLOW, fake_glow, Inline)", FEATURES + ":{added} (FakeGlow): the kind "
             "'Inline' is none of InlineFlag, InlineLevel, Record"),
            ("VORKAL_VIDEO_FEATURE(%d, FakeGlow, FAKE_GLOW, fake_glow, InlineFlag)" % (number - 1),
             "the number %d does not follow %d" % (number - 1, number)),
            ("VORKAL_VIDEO_FEATURE(9, Sharpness, FAKE_GLOW, fake_glow, InlineFlag)", "a second feature named Sharpness"),
            ("VORKAL_VIDEO_FEATURE(9, FakeGlow, FAKE_GLOW, lambda, InlineFlag)", 'the field "lambda" is a keyword in Python'),
            ("VORKAL_VIDEO_FEATURE(9, FakeGlow, FAKE_GLOW, fake_glow, InlineFlag)\n"
             "VORKAL_VIDEO_FIELD(FakeGlow, Enable, enable, Double)", RECORDS + ": after the row of " + FEATURES +
             ':{added}, text that is no row: "VORKAL_VIDEO_FIELD_Double(enable, Enable)"'),
            ("VORKAL_VIDEO_FEATURE(9, FakeGlow, FAKE_GLOW, fake_glow, InlineFlag)",
             FEATURES + ":{added} (fake_glow_values): a record without fields"),
            ("VORKAL_VIDEO_FEATUR(9, FakeGlow, FAKE_GLOW, fake_glow, InlineFlag)", "text that is no row: "
             '"VORKAL_VIDEO_FEATUR(9, FakeGlow'),
        ]
        original = read(self.root / FEATURES)
        last = [l for l in original.split("\n") if l.startswith("VORKAL_VIDEO_")][-1]
        added = original.split("\n").index(last) + 2  # the line numbers the refusals give
        for rows, refusal in cases:
            rows = rows.replace("FEATURE(9,", "FEATURE(%d," % fake).replace("FEATUR(9,", "FEATUR(%d," % fake)
            refusal = refusal.replace("{added}", str(added)).replace("(9, FakeGlow", "(%d, FakeGlow" % fake)
            with self.subTest(refusal):
                self.assert_refused(FEATURES, original.replace(last + "\n", last + "\n" + rows + "\n"), refusal)

    def test_a_table_the_generator_cannot_place_is_refused(self):
        cases = [  # what is added after the power section's last row, what the refusal says
            ('VORKAL_OPERATION(GetFake, AdapterValue, LaceSettingRequest, Displays, get_fake, (), (Enable), (), (), ())',
             "10 columns, not 12"),
            ("// ---- Fake things (fake/) ----------\n"
             'VORKAL_OPERATION(GetFake, AdapterRecord, LaceSettingRequest, Displays, get_fake, (), (), (), (), (), '
             'request, ())', 'no region of operations for "Fake things"'),
            ('VORKAL_OPERATION(GetFake, Display, LaceSettingRequest, Displays, get_fake, (), (), (), (), (), request, ())',
             "a Display row has a record"),
            ('VORKAL_OPERATION(GetFake, AdapterRecord, LaceSettingRequest, Displays, get_fake, (), (), (), (), (), '
             'request, ("unclosed))', TABLE + ":{added}:112: warning: missing terminating"),
            # A doc line that would end vorkal.h's comment, or that the next run would take for a
            # region's end or start.
            ('VORKAL_OPERATION(GetFake, AdapterRecord, LaceSettingRequest, Displays, get_fake, (), (), (), (), (), '
             'request, ("The caps (see a/*/b)."))', TABLE + ':{added} (GetFake): the doc line "The caps (see a/*/b)." holds "*/"'),
            ('VORKAL_OPERATION(GetFake, AdapterRecord, LaceSettingRequest, Displays, get_fake, (), (), (), (), (), '
             'request, ("First line", "END GENERATED"))', 'the doc line "END GENERATED" holds "END GENERATED"'),
            ('VORKAL_OPERATION(GetFake, AdapterRecord, LaceSettingRequest, Displays, get_fake, (), (), (), (), (), '
             'request, ("BEGIN GENERATED: operations"))', 'holds "BEGIN GENERATED"'),
            # A name one of the five files could not spell.
            ('VORKAL_OPERATION(GetFake, AdapterRecord, LaceSettingRequest, Displays, get_fake, (), (), (), (), (), '
             'lambda, ())', TABLE + ':{added} (GetFake): the argument "lambda" is a keyword in Python'),
            ('VORKAL_OPERATION(GetFake, AdapterRecord, LaceSettingRequest, Displays, get_fake, (), (), (), (), (), '
             'params, ())', 'the argument "params" is a keyword in C#'),
            ('VORKAL_OPERATION(GetFake, AdapterRecord, LaceSettingRequest, Displays, get_fake, (), (), (), (), (), '
             'register, ())', 'the argument "register" is a keyword in C'),
            ('VORKAL_OPERATION(GetFake, AdapterRecord, LaceSettingRequest, Displays, get_fake, (), (), (), (), (), '
             'new, ())', 'the argument "new" is a keyword in C++'),
            ('VORKAL_OPERATION(GetFake, AdapterRecord, LaceSettingRequest, Displays, import, (), (), (), (), (), '
             'request, ())', 'the cName "import" is a keyword in Python'),
            # Rows the generator cannot read: a misspelt macro, a row left open.
            ('VORKAL_OPERATON(GetFake, AdapterRecord, LaceSettingRequest, Displays, get_fake, (), (), (), (), (), '
             'request, ())', TABLE + ': after the row of line {last_row}, text that is no row: "VORKAL_OPERATON(GetFake,'),
            ('VORKAL_OPERATION(GetFake, AdapterRecord, LaceSettingRequest, Displays, get_fake, (), (), (), (), (), '
             'request, ()', 'unterminated argument list invoking macro "VORKAL_OPERATION"'),
        ]
        original = read(self.root / TABLE)
        last_row, end = section_end(original, "Power features")  # the line numbers the refusals give
        for added, refusal in cases:
            refusal = refusal.replace("{added}", str(end + 1)).replace("{last_row}", str(last_row))
            with self.subTest(refusal):
                self.assert_refused(TABLE, with_rows(original, "Power features", added.split("\n")), refusal)


if __name__ == "__main__":
    unittest.main()
