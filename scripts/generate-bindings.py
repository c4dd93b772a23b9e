#!/usr/bin/env python3
"""Writes the bindings of the C interface from its three tables into the marked regions of seven
files. From the records table (capi/Records.inc, which takes the video features' value records
and the request's members from the features table): each public record's struct in capi/vorkal.h,
its conversions from and to the C++ record in capi/Records.h, its class in
python/vorkal/_records.py and its struct in dotnet/Vorkal/Native.cs. From the features table
(video/Features.inc): the enumeration of the video features in capi/vorkal.h, _records.py and
dotnet/Vorkal/Vorkal.cs. From the operations table
(wrapper/Operations.inc), for every public operation but the lists: its declaration in
capi/vorkal.h, its signature in python/vorkal/_native.py, its method of vorkal.Wrapper
(python/vorkal/__init__.py), its extern in dotnet/Vorkal/Native.cs and its method of the C#
Vorkal.Wrapper (dotnet/Vorkal/Vorkal.cs). The rest of each file is written by hand.

    python3 scripts/generate-bindings.py           rewrites the regions that are stale
    python3 scripts/generate-bindings.py --check   changes nothing; a diff and exit status 1 when
                                                   a region is stale
    --root DIR                                     the tree to work on (default: this one)

A region starts with a comment line "BEGIN GENERATED: operations" (or "records", "features") and
ends with one "END GENERATED"; in capi/vorkal.h and _records.py each region of operations or
records names a section of its table ("Power features"), whose declarations or records it holds,
so that they stay beside their enumerations. The output depends on the table
alone: the same table gives the same bytes, with the line ends each file has.

The C preprocessor (--cc, as the build's) reads the table, so a row is read as the compiler reads
it, whatever its layout; a row it cannot read, a doc line that would break its comment or a
region's markers, and a name that is a keyword in one of the languages are refused, naming the
row, before any file is written.
"""
import argparse
import difflib
import keyword
import os
import pathlib
import re
import shlex
import subprocess
import sys

TABLE = "wrapper/Operations.inc"
COLUMNS = ("name", "shape", "record", "needs", "c_name", "ins", "outs", "reads", "writes", "throws", "argument",
           "doc")
SHAPES = ("List", "AdapterValue", "AdapterRecord", "DisplayRecord", "Display")
LIMIT = 120  # .clang-format's ColumnLimit, kept by the other languages' lines where they wrap

BEGIN = re.compile(r"^(?P<indent>\s*)(?:/\*|#|//) BEGIN GENERATED: (?P<kind>operations|records|features)"
                   r"(?: \"(?P<section>[^\"]+)\")?")
END = re.compile(r"^\s*(?:/\*|#|//) END GENERATED")
SECTION = re.compile(r"^// ---- (?P<title>.+?)(?: \([^)]*\))? -+$")


class TableError(Exception):
    pass


def split_top_level(text, where):
    """The comma-separated items of `text`, commas inside parentheses and string literals kept."""
    items, depth, start, i = [], 0, 0, 0
    while i < len(text):
        c = text[i]
        if c == '"':
            i += 1
            while i < len(text) and text[i] != '"':
                i += 2 if text[i] == "\\" else 1
            if i >= len(text):
                raise TableError("%s: a string without its closing quote" % where)
        elif c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth < 0:
                raise TableError("%s: a ')' without its '('" % where)
        elif c == "," and depth == 0:
            items.append(text[start:i].strip())
            start = i + 1
        i += 1
    if depth != 0:
        raise TableError("%s: a '(' without its ')'" % where)
    items.append(text[start:].strip())
    return items


def strings(item, where):
    """The string literals of a parenthesised list: ("a", "b") gives ["a", "b"]."""
    if not (item.startswith("(") and item.endswith(")")):
        raise TableError("%s: %r is not a list in parentheses" % (where, item))
    inner = item[1:-1].strip()
    if not inner:
        return []
    lines = []
    for literal in split_top_level(inner, where):
        if not re.fullmatch(r'"(?:[^"\\]|\\.)*"', literal):
            raise TableError("%s: %r is not a string literal" % (where, literal))
        lines.append(re.sub(r"\\(.)", r"\1", literal[1:-1]))
    return lines


class Row:
    """A row of a table: its columns by name, where it stands, and its doc's lines, checked."""

    def __init__(self, names, columns, where):
        for key, value in zip(names, columns):
            setattr(self, key, value)
        self.where = where
        self.doc = strings(self.doc, where)
        check_doc(where, self.doc)


class Operation(Row):
    def __init__(self, columns, section, where):
        super().__init__(COLUMNS, columns, where)
        self.section = section
        if self.shape not in SHAPES:
            raise TableError("%s: the shape %r is none of %s" % (where, self.shape, ", ".join(SHAPES)))
        if self.shape == "List":
            return
        if (self.record == "void") != (self.shape == "Display"):
            raise TableError("%s: a %s row %s a record" % (where, self.shape,
                                                            "has" if self.shape == "Display" else "needs"))
        if (self.argument == "void") != (self.record == "void"):
            raise TableError("%s: the argument is void exactly when the record is" % where)
        for key in ("name", "c_name", "record", "argument"):
            if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", getattr(self, key)):
                raise TableError("%s: %s %r is not a name" % (where, key, getattr(self, key)))
        # The spellings of the row's names in each file: the method of Wrapper is `name` in C# and
        # `cName` in Python, the record's parameter `argument` in C and Python, camelCase in C#.
        spellings = [("name", self.name, ("C#",)), ("cName", self.c_name, ("Python",))]
        if self.record != "void":
            spellings += [("record", self.record, ("Python", "C#")),
                          ("argument", self.argument, ("C", "C++", "Python")),
                          ("argument", camel(self.argument), ("C#",))]
        check_names(where, spellings)

    @property
    def generated(self):
        return self.shape != "List"

    @property
    def per_display(self):
        return self.shape in ("DisplayRecord", "Display")

    @property
    def reads_only(self):
        """A read: nothing of the record goes in, so the bindings take no record."""
        return self.record != "void" and re.fullmatch(r"\(\s*\)", self.ins) is not None

    @property
    def c_record(self):
        return "vorkal_" + snake(self.record)


def snake(name):
    name = re.sub(r"([A-Z]+)([A-Z][a-z])", r"\1_\2", name)
    return re.sub(r"([a-z0-9])([A-Z])", r"\1_\2", name).lower()


def camel(name):
    head, *rest = name.split("_")
    return head + "".join(part[:1].upper() + part[1:] for part in rest)


# The names the five files spell from a row (the C header is also C++); a keyword among them
# would not compile there.
KEYWORDS = {
    "C": frozenset("""auto break case char const continue default do double else enum extern float for goto if
        inline int long register restrict return short signed sizeof static struct switch typedef union unsigned
        void volatile while _Alignas _Alignof _Atomic _Bool _Complex _Generic _Imaginary _Noreturn _Static_assert
        _Thread_local alignas alignof bool constexpr false nullptr static_assert thread_local true typeof
        typeof_unqual""".split()),
    "C++": frozenset("""and and_eq asm bitand bitor catch char8_t char16_t char32_t class compl concept consteval
        constinit const_cast co_await co_return co_yield decltype delete dynamic_cast explicit export friend
        mutable namespace new noexcept not not_eq operator or or_eq private protected public reflexpr
        reinterpret_cast requires static_cast template this throw try typeid typename using virtual wchar_t xor
        xor_eq""".split()),
    "Python": frozenset(keyword.kwlist),
    "C#": frozenset("""abstract as base bool break byte case catch char checked class const continue decimal
        default delegate do double else enum event explicit extern false finally fixed float for foreach goto if
        implicit in int interface internal is lock long namespace new null object operator out override params
        private protected public readonly ref return sbyte sealed short sizeof stackalloc static string struct
        switch this throw true try typeof uint ulong unchecked unsafe ushort using virtual void volatile
        while""".split()),
}
# A doc line holding one of these would end the C comment early or be taken for a region's end.
DOC_REFUSED = ("*/", "BEGIN GENERATED", "END GENERATED")


def check_names(where, spellings):
    """Refuses a keyword among `spellings`: (what, name, languages)."""
    for what, name, languages in spellings:
        for language in languages:
            if name in KEYWORDS[language]:
                raise TableError('%s: the %s "%s" is a keyword in %s' % (where, what, name, language))


def check_doc(where, lines):
    for line in lines:
        for refused in DOC_REFUSED:
            if refused in line:
                raise TableError('%s: the doc line "%s" holds "%s", which %s' % (
                    where, line, refused, "ends vorkal.h's comment there" if refused == "*/" else
                    "the generator would take for a region's marker line"))


# Each row of a table comes out of the preprocessor as one marked line: its macro, the line it
# starts on and its columns as one string literal (so that a row may span lines and be laid out
# like any code).
ROW_MARK = "VORKAL_GENERATOR_ROW"
ROW = re.compile(ROW_MARK + r' (?P<macro>\w+) "(?P<file>(?:[^"\\]|\\.)*)" (?P<line>\d+) "(?P<text>(?:[^"\\]|\\.)*)"')


def preprocess(root, table, macros, compiler):
    """The rows of `table` as the C preprocessor reads them: (macro, file, line, text) for each use
    of one of `macros` (the others defined to nothing), `file` the table or a table it includes
    (by its path in the tree, which is the include path), relative to the tree. Anything else the
    table leaves in the output is a row the generator cannot read."""
    driver = "".join("#define %s(...) %s %s __FILE__ __LINE__ #__VA_ARGS__\n" % (macro, ROW_MARK, macro)
                     for macro in macros)
    driver += '#include "%s"\n' % (root.resolve() / table).as_posix()
    try:
        run = subprocess.run(compiler + ["-E", "-P", "-I", root.resolve().as_posix(), "-x", "c", "-"], input=driver,
                             capture_output=True, text=True)
    except OSError as error:
        raise TableError("%s: the C preprocessor (%s) does not run: %s" % (table, " ".join(compiler), error))
    if run.returncode != 0:
        # Its diagnostics, each naming the table's line and column; the rest quotes the lines.
        said = [line.replace(root.resolve().as_posix() + "/", "") for line in run.stderr.splitlines()
                if re.search(r": (?:fatal )?(?:error|warning): ", line)]
        raise TableError("%s: the C preprocessor cannot read the table:\n%s" % (table, "\n".join(said) or run.stderr))
    rows, end = [], 0
    for match in list(ROW.finditer(run.stdout)) + [None]:
        unread = run.stdout[end:match.start() if match else len(run.stdout)].strip()
        if unread:
            after = "before its first row"
            if rows:
                after = "after the row of " + ("line %d" % rows[-1][2] if rows[-1][1] == table else "%s:%d" % rows[-1][1:3])
            raise TableError('%s: %s, text that is no row: "%s"' % (table, after, unread))
        if match:
            path = pathlib.Path(re.sub(r"\\(.)", r"\1", match.group("file"))).resolve()
            try:
                path = path.relative_to(root.resolve()).as_posix()
            except ValueError:
                path = path.as_posix()
            rows.append((match.group("macro"), path, int(match.group("line")),
                         re.sub(r"\\(.)", r"\1", match.group("text"))))
            end = match.end()
    return rows


INCLUDE = re.compile(r'^\s*#\s*include\s*"(?P<path>[^"]+)"')


def sections_of(root, table):
    """The section a row stands under, by its file and line: for a row of `table`, the title of
    the last heading above it; for a row of a table it includes, that of its first #include."""
    headings, includes = [], {}
    for number, line in enumerate((root / table).read_text().splitlines(), 1):
        heading = SECTION.match(line)
        if heading:
            headings.append((number, heading.group("title")))
        included = INCLUDE.match(line)
        if included:
            includes.setdefault(included.group("path"), number)

    def section(path, line):
        if path != table:
            line = includes.get(path, 0)
        above = [title for number, title in headings if number < line]
        return above[-1] if above else None

    return section


def read_table(root, compiler):
    """The rows of the table with the section each stands under."""
    section_at = sections_of(root, TABLE)
    operations = []
    for macro, path, line, text in preprocess(root, TABLE, ("VORKAL_OPERATION", "VORKAL_LIFECYCLE_OPERATION"),
                                              compiler):
        if macro != "VORKAL_OPERATION":
            continue
        where = "%s:%d" % (path, line)
        columns = columns_of(text, COLUMNS, "%s (%s)" % (where, split_top_level(text, where)[0]))
        where += " (%s)" % columns[0]
        operations.append(Operation(columns, section_at(path, line), where))
    return operations


# ---- The records table --------------------------------------------------------------------------

RECORDS = "capi/Records.inc"
RECORD_COLUMNS = ("name", "python", "csharp", "cpp", "direction", "layout", "doc")
FIELD_COLUMNS = ("c_type", "name", "python", "csharp", "cpp", "doc")
LAYOUTS = ("Sized", "Plain")
DIRECTIONS = ("InOut", "Out", "void")
# The C types of a field but the records, with their ctypes type (vorkal_result is an int32_t).
C_NUMBERS = {"uint32_t": "ctypes.c_uint32", "int32_t": "ctypes.c_int32", "vorkal_result": "ctypes.c_int32",
             "float": "ctypes.c_float"}
PYTHON_NUMBERS = {"U32": "0", "I32": "0", "bool": "False", "float": "0.0"}
CSHARP_NUMBERS = ("uint", "int", "bool", "float")
NAME = r"[A-Za-z_][A-Za-z0-9_]*"


def pascal(name):
    return "".join(part[:1].upper() + part[1:] for part in name.split("_"))


def columns_of(text, names, where):
    columns = split_top_level(text, where)
    if len(columns) != len(names):
        raise TableError("%s: %d columns, not %d (%s)" % (where, len(columns), len(names), ", ".join(names)))
    return columns


def name_list(item, where):
    """A column that is a name or a parenthesised pair of names, (PowerPlan, BALANCED)."""
    if item.startswith("(") and item.endswith(")"):
        return split_top_level(item[1:-1], where)
    return [item]


class Field(Row):
    def __init__(self, columns, note, where):
        super().__init__(FIELD_COLUMNS, columns, where)
        self.note = note
        array = re.fullmatch(r"char\s*\[\s*([0-9]+)\s*\]", self.c_type)
        self.length = int(array.group(1)) if array else None
        if not re.fullmatch(NAME, self.name):
            raise TableError("%s: the field %r is not a name" % (where, self.name))
        check_names(where, [("field", self.name, ("C", "C++", "Python")), ("field", pascal(self.name), ("C#",))])
        python = name_list(self.python, where)
        self.python_type, self.python_default = python[0], (python[1] if len(python) > 1 else None)
        if len(python) > 2:
            raise TableError("%s: the python column %r is a type and at most its default" % (where, self.python))

    @property
    def c_record(self):
        return None if self.length or self.c_type in C_NUMBERS else self.c_type


class Record(Row):
    def __init__(self, columns, section, where):
        super().__init__(RECORD_COLUMNS, columns, where)
        self.section = section
        self.fields = []
        if self.layout not in LAYOUTS:
            raise TableError("%s: the layout %r is none of %s" % (where, self.layout, ", ".join(LAYOUTS)))
        if self.direction not in DIRECTIONS or (self.direction == "void") != (self.cpp == "void"):
            raise TableError("%s: the direction %r is InOut or Out for a C++ record, void for none" % (where,
                                                                                                       self.direction))
        for key in ("name", "python", "csharp"):
            if not re.fullmatch(NAME, getattr(self, key)):
                raise TableError("%s: %s %r is not a name" % (where, key, getattr(self, key)))
        spellings = [("record", self.python, ("Python",))]
        if self.csharp != "void":
            spellings.append(("record", self.csharp, ("C#",)))
        check_names(where, spellings)

    @property
    def c_name(self):
        return "vorkal_" + self.name

    @property
    def sized(self):
        return self.layout == "Sized"


def read_records(root, compiler):
    """The records of the records table, each with its fields, in its order."""
    section_at = sections_of(root, RECORDS)
    records, by_c_name, note = [], {}, []
    for macro, path, line, text in preprocess(root, RECORDS, ("VORKAL_RECORD", "VORKAL_FIELD", "VORKAL_FIELD_NOTE"),
                                              compiler):
        where = "%s:%d" % (path, line)
        if macro == "VORKAL_FIELD_NOTE":
            note = strings(text.strip(), where)
            check_doc(where, note)
            continue
        if macro == "VORKAL_RECORD":
            columns = columns_of(text, RECORD_COLUMNS, where)
            record = Record(columns, section_at(path, line), "%s (%s)" % (where, columns[0]))
            if record.c_name in by_c_name:
                raise TableError("%s: a second record %s" % (record.where, record.c_name))
            records.append(record)
            by_c_name[record.c_name] = record
            continue
        if not records:
            raise TableError("%s: a field before any record" % where)
        record = records[-1]
        columns = columns_of(text, FIELD_COLUMNS, where)
        field = Field(columns, note, "%s (%s.%s)" % (where, record.name, columns[1]))
        note = []
        if field.name in [f.name for f in record.fields] + (["size"] if record.sized else []):
            raise TableError("%s: a second field %s" % (field.where, field.name))
        check_field(field, record, by_c_name)
        record.fields.append(field)
    for record in records:
        if not record.fields:
            raise TableError("%s: a record without fields" % record.where)
    return records


def check_field(field, record, by_c_name):
    """Refuses a field whose spellings do not agree with its C type."""
    where = field.where
    nested = by_c_name.get(field.c_type)
    if field.c_record is not None and nested is None:
        raise TableError("%s: the C type %r is none of %s, char[N] or a record above" % (
            where, field.c_type, ", ".join(C_NUMBERS)))
    if nested is not None:
        python, csharp = [nested.python], [nested.csharp]
    elif field.length:
        python, csharp = ["bytes"], ["byte[]"]
    elif field.c_type == "float":
        python, csharp = ["float"], ["float"]
    else:
        python, csharp = None, CSHARP_NUMBERS
    if python is not None and field.python_type not in python:
        raise TableError("%s: a %s field is %s in Python, not %s" % (where, field.c_type, python[0], field.python_type))
    if python is None and field.python_type in ("bytes", "float"):
        raise TableError("%s: a %s field is no %s in Python" % (where, field.c_type, field.python_type))
    if record.csharp != "void" and field.csharp not in csharp:
        raise TableError("%s: a %s field is %s in C#, not %s" % (where, field.c_type, " or ".join(csharp),
                                                                field.csharp))
    if record.cpp != "void" and field.cpp == "void":
        raise TableError("%s: the record has a C++ record, so the field needs its member" % where)


def check_operation_records(operations, records):
    """Each operation's record is one of the records table, named alike in Python and C#."""
    by_c_name = {r.c_name: r for r in records}
    for op in operations:
        if op.record == "void":
            continue
        record = by_c_name.get(op.c_record)
        if record is None or (record.python, record.csharp) != (op.record, op.record):
            raise TableError("%s: the record %s is no record of %s named %s in Python and C#" % (
                op.where, op.c_record, RECORDS, op.record))


# ---- The features table --------------------------------------------------------------------------

FEATURES = "video/Features.inc"
FEATURE_COLUMNS = ("number", "name", "enumerator", "c_name", "kind")
UNSERVED_COLUMNS = ("number", "name", "enumerator", "c_name")
KINDS = ("InlineFlag", "InlineLevel", "Record")


class Feature:
    """A number of the video features' enumeration: a feature's row, or an unserved number's (kind
    None). Its member is <enumerator> in C (after VORKAL_VIDEO_) and Python, <name> in C#."""

    def __init__(self, names, columns, where):
        for key, value in zip(names, columns):
            setattr(self, key, value)
        self.kind = getattr(self, "kind", None)
        self.where = where
        self.section = None
        if not re.fullmatch(r"[0-9]+", self.number):
            raise TableError("%s: the number %r is not a number" % (where, self.number))
        self.value = int(self.number)
        for key in ("name", "enumerator", "c_name"):
            if not re.fullmatch(NAME, getattr(self, key)):
                raise TableError("%s: %s %r is not a name" % (where, key, getattr(self, key)))
        if self.kind is not None and self.kind not in KINDS:
            raise TableError("%s: the kind %r is none of %s" % (where, self.kind, ", ".join(KINDS)))
        check_names(where, [("member", self.name, ("C#",)), ("member", self.enumerator, ("Python",)),
                            ("field", self.c_name, ("C", "C++", "Python"))])


def read_features(root, compiler):
    """The numbers of the features table in its order, which is theirs."""
    features = []
    for macro, path, line, text in preprocess(root, FEATURES, ("VORKAL_VIDEO_FEATURE", "VORKAL_VIDEO_FIELD",
                                                               "VORKAL_VIDEO_UNSERVED"), compiler):
        if macro == "VORKAL_VIDEO_FIELD":
            continue  # the value records' fields reach the bindings through the records table
        where = "%s:%d" % (path, line)
        names = FEATURE_COLUMNS if macro == "VORKAL_VIDEO_FEATURE" else UNSERVED_COLUMNS
        columns = columns_of(text, names, where)
        feature = Feature(names, columns, "%s (%s)" % (where, columns[1]))
        if features and feature.value <= features[-1].value:
            raise TableError("%s: the number %d does not follow %d: the rows are in the vendor's numbering" % (
                feature.where, feature.value, features[-1].value))
        for other in features:
            for key in ("name", "enumerator", "c_name"):
                if getattr(other, key) == getattr(feature, key):
                    raise TableError("%s: a second feature named %s" % (feature.where, getattr(feature, key)))
        features.append(feature)
    if not features:
        raise TableError("%s: no feature" % FEATURES)
    return features


def fill(items, indent, tail=","):
    """The items, ", " between them and `tail` after the last, in lines of `indent` filled up to
    the limit."""
    lines, line = [], ""
    for i, item in enumerate(items):
        item += tail if i == len(items) - 1 else ","
        if line and len(indent + line + " " + item) > LIMIT:
            lines.append(indent + line)
            line = item
        else:
            line = line + " " + item if line else item
    return lines + [indent + line]


def c_enum(features, indent):
    out = [indent + "enum vorkal_video_feature {"]
    for i, f in enumerate(features):
        out.append("%s    VORKAL_VIDEO_%s = %d%s" % (indent, f.enumerator, f.value, "," if i < len(features) - 1 else ""))
    return out + [indent + "};"]


def python_enum(features, indent):
    return ["%sclass VideoFeature(enum.IntEnum):" % indent] + ["%s    %s = %d" % (indent, f.enumerator, f.value)
                                                               for f in features]


def csharp_enum(features, indent):
    members = ["%s = %d" % (f.name, f.value) for f in features]
    return [indent + "public enum VideoFeature", indent + "{"] + fill(members, indent + "    ") + [indent + "}"]


# ---- capi/vorkal.h: the structs ----------------------------------------------------------------

def c_structs(records, indent, every):
    out = []
    for record in records:
        if out:
            out.append("")
        out += c_comment(record.doc)
        out.append("typedef struct %s {" % record.c_name)
        lines = [("uint32_t size;", [], [])] if record.sized else []
        for f in record.fields:
            declaration = "%s %s[%d];" % ("char", f.name, f.length) if f.length else "%s %s;" % (f.c_type, f.name)
            lines.append((declaration, f.note, f.doc))
        # Trailing comments line up over a run of fields that have one, as clang-format aligns them.
        i = 0
        while i < len(lines):
            end = i
            while end < len(lines) and lines[end][2] and (end == i or not lines[end][1]):
                end += 1
            run = lines[i:max(end, i + 1)]
            column = max(len(code) for code, _, _ in run) + 1
            for code, note, doc in run:
                out += ["    " + line for line in c_comment(note)]
                if not doc:
                    out.append("    " + code)
                    continue
                out.append("    " + code.ljust(column) + "/* " + doc[0] + (" */" if len(doc) == 1 else ""))
                for number, line in enumerate(doc[1:], 2):
                    out.append(" " * (4 + column + 3) + line + (" */" if number == len(doc) else ""))
            i += len(run)
        out.append("} %s;" % record.c_name)
    return out


# ---- capi/Records.h: the conversions -------------------------------------------------------------

def flattened(record, by_c_name, c_prefix="", cpp_prefix=""):
    """(C path, C++ path) of every number of the record, a nested record's fields in its place."""
    pairs = []
    for f in record.fields:
        nested = by_c_name.get(f.c_type)
        if nested is not None:
            pairs += flattened(nested, by_c_name, c_prefix + f.name + ".", cpp_prefix + f.cpp + ".")
        else:
            pairs.append((c_prefix + f.name, cpp_prefix + f.cpp))
    return pairs


def cpp_conversions(records, indent, every):
    """Record<C> for each record the C interface converts: Out (C++ to C) and, unless it only goes
    out, In and CRecordOf; every number converts with a static_cast (Convert)."""
    by_c_name = {r.c_name: r for r in every}
    out = []
    for record in records:
        if record.cpp == "void":
            continue
        pairs = flattened(record, by_c_name)
        out += ["template <>", "struct Record<%s> {" % record.c_name, "    using Cpp = %s;" % record.cpp]
        if record.direction == "InOut":
            out.append("    static void In(const %s& from, Cpp& to) {" % record.c_name)
            out += ["        Convert(to.%s, from.%s);" % (cpp, c) for c, cpp in pairs]
            out.append("    }")
        out.append("    static void Out(const Cpp& from, %s& to) {" % record.c_name)
        out += ["        Convert(to.%s, from.%s);" % (c, cpp) for c, cpp in pairs]
        out += ["    }", "};"]
        if record.direction == "InOut":
            out += ["template <>", "struct CRecordOf<%s> {" % record.cpp, "    using type = %s;" % record.c_name, "};"]
    return out


# ---- python/vorkal/_records.py: the record classes -----------------------------------------------

def python_annotation(f, by_c_name):
    nested = by_c_name.get(f.c_type)
    if nested is not None:
        return nested.python, "_new(%s)" % nested.python
    if f.length:
        return "Annotated[bytes, ctypes.c_char * %d]" % f.length, 'b""'
    if f.python_type in PYTHON_NUMBERS:
        return f.python_type, f.python_default or PYTHON_NUMBERS[f.python_type]
    if f.python_default is None:
        raise TableError("%s: the enumeration %s needs its default member, (%s, MEMBER)" % (f.where, f.python_type,
                                                                                          f.python_type))
    default = f.python_default
    default = "%s(%s)" % (f.python_type, default) if re.fullmatch(r"-?[0-9]+", default) else "%s.%s" % (
        f.python_type, default)
    return "Annotated[%s, %s]" % (f.python_type, C_NUMBERS[f.c_type]), default


def python_records(records, indent, every):
    by_c_name = {r.c_name: r for r in every}
    out = []
    for record in records:
        out += ["", "", "@record(sized=%s)" % record.sized, "class %s:" % record.python]
        if record.doc:
            doc = list(record.doc)
            doc[0] = '"""' + doc[0]
            doc[-1] += '"""'
            out += ["    " + line for line in doc] + [""]
        for f in record.fields:
            annotation, default = python_annotation(f, by_c_name)
            out.append("    %s: %s = %s" % (f.name, annotation, default))
    return out + ["", ""]


# ---- dotnet/Vorkal/Native.cs: the structs ---------------------------------------------------------

def csharp_structs(records, indent, every):
    by_c_name = {r.c_name: r for r in every}
    out = []
    for record in records:
        if record.csharp == "void":
            continue
        if out:
            out.append("")
        out += [indent + "[StructLayout(LayoutKind.Sequential)]", indent + "public partial struct " + record.csharp,
                indent + "{"]
        if record.sized:
            out.append(indent + "    public uint Size;")
        for f in record.fields:
            nested = by_c_name.get(f.c_type)
            if nested is not None and nested.csharp == "void":
                raise TableError("%s: the record %s has no C# struct" % (f.where, nested.c_name))
            mark = ""
            if f.csharp == "bool":
                mark = "[MarshalAs(UnmanagedType.Bool)] "
            elif f.length:
                mark = "[MarshalAs(UnmanagedType.ByValArray, SizeConst = %d)] " % f.length
            out.append("%s    %spublic %s %s;" % (indent, mark, f.csharp, pascal(f.name)))
        out.append(indent + "}")
    return out


def wrap(head, items, tail, indent=""):
    """`head` + the items, ", " between them, + `tail`, broken after a comma where a line would
    pass the limit, the next line aligned after `head` (as clang-format does with
    AlignAfterOpenBracket)."""
    lines, line = [], indent + head
    align = " " * len(line)
    for i, item in enumerate(items):
        end = tail if i == len(items) - 1 else ","
        fresh = i == 0 or line == align
        candidate = line + ("" if fresh else " ") + item + end
        if len(candidate) > LIMIT and not fresh:
            lines.append(line)
            line = align + item + end
        else:
            line = candidate
    if not items:
        line += tail
    lines.append(line)
    return lines


# ---- capi/vorkal.h ---------------------------------------------------------------------------

def c_comment(lines):
    if not lines:
        return []
    if len(lines) == 1:
        return ["/* %s */" % lines[0]]
    return ["/* " + lines[0]] + [" * " + line for line in lines[1:-1]] + [" * %s */" % lines[-1]]


def c_declarations(operations, indent):
    out = []
    for op in operations:
        parameters = ["vorkal_wrapper* wrapper", "uint32_t adapter_index"]
        if op.per_display:
            parameters.append("uint32_t display_id")
        if op.record != "void":
            parameters.append("%s* %s" % (op.c_record, op.argument))
        out += c_comment(op.doc)
        out += wrap("VORKAL_C_API vorkal_result vorkal_%s(" % op.c_name, parameters, ");", indent)
    return out


# ---- python/vorkal -----------------------------------------------------------------------------

def python_signatures(operations, indent):
    out = []
    for op in operations:
        arguments = ["_wrapper", "_u32"] + (["_u32"] if op.per_display else [])
        if op.record != "void":
            arguments.append("_p(r.%s._c)" % op.record)
        out.append('%s"vorkal_%s": (%s),' % (indent, op.c_name, ", ".join(arguments)))
    return out


def python_methods(operations, indent):
    """One method per operation, its call written out (a helper's frame would cost a scalar read
    a tenth of its time): every argument checked before the C call (the indexes by _index, the
    record by its class's _to_c), which therefore goes through _bare, without ctypes'
    conversions; a read returns its new record, a change the record as the library left it, a
    display alone nothing."""
    out = []
    for op in operations:
        place = ["adapter_index"] + (["display_id"] if op.per_display else [])
        parameters = ["self"] + place + ([] if op.record == "void" or op.reads_only else [op.argument])
        arguments = ["self._handle"] + ['_index(%s, "%s")' % (name, name) for name in place]
        body = indent + " " * 4
        if out:
            out.append("")
        out.append("%sdef %s(%s):" % (indent, op.c_name, ", ".join(parameters)))
        if op.record != "void":
            out.append("%srecord = _records.%s" % (body, op.record))
            if op.reads_only:
                out.append("%sstruct = record._new_c()" % body)
            else:
                out.append('%sstruct = record._to_c(%s, "%s")' % (body, op.argument, op.argument))
            arguments.append("_byref(struct)")
        out += wrap("result = _bare.vorkal_%s(" % op.c_name, arguments, ")", body)
        out.append("%sif result:" % body)
        out.append('%s    _raise(result, "%s")' % (body, op.name))
        if op.record != "void":
            out.append("%sreturn record._from_c(struct)" % body)
    return out


# ---- dotnet/Vorkal -------------------------------------------------------------------------------

def csharp_place(op):
    return ["uint adapterIndex"] + (["uint displayId"] if op.per_display else [])


def csharp_externs(operations, indent):
    out, section = [], operations[0].section if operations else None
    for op in operations:
        if op.section != section:
            out.append("")
            section = op.section
        parameters = ["IntPtr wrapper"] + csharp_place(op)
        if op.record != "void":
            parameters.append("ref %s %s" % (op.record, camel(op.argument)))
        out.append("%s[DllImport(Library, CallingConvention = C)] public static extern int vorkal_%s(%s);"
                   % (indent, op.c_name, ", ".join(parameters)))
    return out


def csharp_methods(operations, indent):
    """One method per operation, as the C function has it: a read gives its record as an out
    parameter, a change takes it by reference; the record's size is set here."""
    out = []
    body = indent + " " * 4
    for op in operations:
        place = ["adapterIndex"] + (["displayId"] if op.per_display else [])
        argument = camel(op.argument)
        parameters = csharp_place(op)
        if op.record != "void":
            parameters.append("%s %s %s" % ("out" if op.reads_only else "ref", op.record, argument))
        if out:
            out.append("")
        out.append("%spublic void %s(%s)" % (indent, op.name, ", ".join(parameters)))
        out.append(indent + "{")
        call = ["Handle"] + place
        if op.record != "void":
            size = "SizeOf<%s>()" % op.record
            if op.reads_only:
                out.append("%s%s = new %s { Size = %s };" % (body, argument, op.record, size))
            else:
                out.append("%s%s.Size = %s;" % (body, argument, size))
            call.append("ref " + argument)
        out.append('%sLibrary.Check(Api.vorkal_%s(%s), "%s");' % (body, op.c_name, ", ".join(call), op.name))
        out.append(indent + "}")
    return out


# ---- The files and their regions -------------------------------------------------------------------

# file: {what its regions hold: (the function that writes one, whether a region is a section's)}
FILES = {
    "capi/vorkal.h": {"features": (c_enum, False), "records": (c_structs, True), "operations": (c_declarations, True)},
    "capi/Records.h": {"records": (cpp_conversions, False)},
    "python/vorkal/_records.py": {"features": (python_enum, False), "records": (python_records, True)},
    "python/vorkal/_native.py": {"operations": (python_signatures, False)},
    "python/vorkal/__init__.py": {"operations": (python_methods, False)},
    "dotnet/Vorkal/Native.cs": {"records": (csharp_structs, False), "operations": (csharp_externs, False)},
    "dotnet/Vorkal/Vorkal.cs": {"features": (csharp_enum, False), "operations": (csharp_methods, False)},
}
TABLES = {"operations": TABLE, "records": RECORDS, "features": FEATURES}


def regenerate(path, text, tables):
    """`text` with each region rewritten; `tables` the items of each kind of region."""
    lines = text.split("\n")
    out, seen, i = [], {kind: [] for kind in FILES[path]}, 0
    while i < len(lines):
        begin = BEGIN.match(lines[i])
        out.append(lines[i])
        i += 1
        if not begin:
            continue
        kind, section = begin.group("kind"), begin.group("section")
        if kind not in FILES[path]:
            raise TableError("%s:%d: no region of %s here" % (path, i, kind))
        emit, per_section = FILES[path][kind]
        items = tables[kind]
        sections = [item.section for item in items]
        if per_section != (section is not None):
            raise TableError("%s:%d: a region %s a section here" % (path, i, "names" if section else "needs"))
        if per_section and section not in sections:
            raise TableError('%s:%d: no row of %s stands under "%s"%s' % (
                path, i, TABLES[kind], section, " (or all of them are lists)" if kind == "operations" else ""))
        if section in seen[kind]:
            raise TableError("%s:%d: a second region for %s" % (path, i, section or "the " + kind))
        seen[kind].append(section)
        while i < len(lines) and not END.match(lines[i]):
            i += 1
        if i == len(lines):
            raise TableError("%s: the region that starts on line %d has no END GENERATED" % (path, len(out)))
        chosen = [item for item in items if not per_section or item.section == section]
        out += emit(chosen, begin.group("indent"), items) if kind == "records" else emit(chosen, begin.group("indent"))
        out.append(lines[i])
        i += 1
    for kind, (_, per_section) in FILES[path].items():
        sections = [item.section for item in tables[kind]]
        wanted = sorted(set(sections), key=sections.index) if per_section else [None]
        missing = [s for s in wanted if s not in seen[kind]]
        if missing:
            raise TableError("%s: no region of %s for %s; add its BEGIN/END GENERATED lines where they go" % (
                path, kind, ", ".join('"%s"' % s if s else "the " + kind for s in missing)))
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true", help="change nothing; fail with a diff on a stale region")
    parser.add_argument("--root", type=pathlib.Path, default=pathlib.Path(__file__).resolve().parent.parent)
    parser.add_argument("--cc", default=os.environ.get("CC", "cc"),
                        help="the C compiler whose preprocessor reads the tables (default: $CC, else cc)")
    options = parser.parse_args()
    try:
        compiler = shlex.split(options.cc)
        features = read_features(options.root, compiler)
        operations = [op for op in read_table(options.root, compiler) if op.generated]
        records = read_records(options.root, compiler)
        check_operation_records(operations, records)
        tables = {"operations": operations, "records": records, "features": features}
        texts = {}
        for path in FILES:
            with open(options.root / path, newline="") as f:
                text = f.read()
            # A file keeps its line ends: the regions are written, and compared, with its own.
            end = "\r\n" if "\r\n" in text else "\n"
            new = regenerate(path, text.replace("\r\n", "\n"), tables)
            texts[path] = (text, new.replace("\n", end))
    except TableError as error:
        print("generate-bindings: " + str(error), file=sys.stderr)
        return 2
    stale = [path for path, (text, new) in texts.items() if new != text]
    for path in stale:
        text, new = texts[path]
        if options.check:
            sys.stdout.writelines(difflib.unified_diff(text.splitlines(True), new.splitlines(True),
                                                       path + " (as it is)", path + " (from the table)"))
        else:
            with open(options.root / path, "w", newline="") as f:
                f.write(new)
            print("generate-bindings: wrote " + path)
    if options.check and stale:
        print("generate-bindings: stale, not as %s, %s and %s give them: %s (python3 scripts/generate-bindings.py "
              "writes them)" % (TABLE, RECORDS, FEATURES, ", ".join(stale)), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
