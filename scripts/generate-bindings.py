#!/usr/bin/env python3
"""Writes the C interface of every public operation but the lists from the operations table
(wrapper/Operations.inc) into the marked regions of five files: its declaration in capi/vorkal.h,
its signature in python/vorkal/_native.py, its method of vorkal.Wrapper
(python/vorkal/__init__.py), its extern in dotnet/Vorkal/Native.cs and its method of the C#
Vorkal.Wrapper (dotnet/Vorkal/Vorkal.cs). The rest of each file is written by hand.

    python3 scripts/generate-bindings.py           rewrites the regions that are stale
    python3 scripts/generate-bindings.py --check   changes nothing; a diff and exit status 1 when
                                                   a region is stale
    --root DIR                                     the tree to work on (default: this one)

A region starts with a comment line "BEGIN GENERATED: operations" and ends with one
"END GENERATED"; in capi/vorkal.h each names a section of the table ("Power features"), whose
declarations it holds, so that they stay beside their records. The output depends on the table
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

BEGIN = re.compile(r"^(?P<indent>\s*)(?:/\*|#|//) BEGIN GENERATED: operations(?: \"(?P<section>[^\"]+)\")?")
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


class Operation:
    def __init__(self, columns, section, where):
        for key, value in zip(COLUMNS, columns):
            setattr(self, key, value)
        self.section = section
        self.where = where
        self.doc = strings(self.doc, where)
        check_doc(where, self.doc)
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
ROW = re.compile(ROW_MARK + r' (?P<macro>\w+) (?P<line>\d+) "(?P<text>(?:[^"\\]|\\.)*)"')


def preprocess(root, table, macros, compiler):
    """The rows of `table` as the C preprocessor reads them: (macro, line, text) for each use of
    one of `macros` (the others defined to nothing). Anything else the table leaves in the output
    is a row the generator cannot read."""
    driver = "".join("#define %s(...) %s %s __LINE__ #__VA_ARGS__\n" % (macro, ROW_MARK, macro) for macro in macros)
    driver += '#include "%s"\n' % (root.resolve() / table).as_posix()
    try:
        run = subprocess.run(compiler + ["-E", "-P", "-x", "c", "-"], input=driver, capture_output=True, text=True)
    except OSError as error:
        raise TableError("%s: the C preprocessor (%s) does not run: %s" % (table, " ".join(compiler), error))
    if run.returncode != 0:
        # Its diagnostics, each naming the table's line and column; the rest quotes the lines.
        said = [line.replace((root.resolve() / table).as_posix(), table) for line in run.stderr.splitlines()
                if re.search(r": (?:fatal )?(?:error|warning): ", line)]
        raise TableError("%s: the C preprocessor cannot read the table:\n%s" % (table, "\n".join(said) or run.stderr))
    rows, end = [], 0
    for match in list(ROW.finditer(run.stdout)) + [None]:
        unread = run.stdout[end:match.start() if match else len(run.stdout)].strip()
        if unread:
            raise TableError('%s: %s, text that is no row: "%s"' % (
                table, "after the row of line %d" % rows[-1][1] if rows else "before its first row", unread))
        if match:
            rows.append((match.group("macro"), int(match.group("line")), re.sub(r"\\(.)", r"\1", match.group("text"))))
            end = match.end()
    return rows


def read_table(root, compiler):
    """The rows of the table with the section each stands under (the last heading above it)."""
    headings = []
    for number, line in enumerate((root / TABLE).read_text().splitlines(), 1):
        heading = SECTION.match(line)
        if heading:
            headings.append((number, heading.group("title")))
    operations = []
    for macro, line, text in preprocess(root, TABLE, ("VORKAL_OPERATION", "VORKAL_LIFECYCLE_OPERATION"), compiler):
        if macro != "VORKAL_OPERATION":
            continue
        where = "%s:%d" % (TABLE, line)
        columns = split_top_level(text, where)
        where += " (%s)" % columns[0]
        if len(columns) != len(COLUMNS):
            raise TableError("%s: %d columns, not %d (%s)" % (where, len(columns), len(COLUMNS), ", ".join(COLUMNS)))
        section = None
        for number, title in headings:
            if number < line:
                section = title
        operations.append(Operation(columns, section, where))
    return operations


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

# file: (what a region holds, regions per section)
FILES = {
    "capi/vorkal.h": (c_declarations, True),
    "python/vorkal/_native.py": (python_signatures, False),
    "python/vorkal/__init__.py": (python_methods, False),
    "dotnet/Vorkal/Native.cs": (csharp_externs, False),
    "dotnet/Vorkal/Vorkal.cs": (csharp_methods, False),
}


def regenerate(path, text, operations):
    """`text` with each region rewritten."""
    emit, per_section = FILES[path]
    generated = [op for op in operations if op.generated]
    sections = [op.section for op in generated]
    lines = text.split("\n")
    out, seen, i = [], [], 0
    while i < len(lines):
        begin = BEGIN.match(lines[i])
        out.append(lines[i])
        i += 1
        if not begin:
            continue
        section = begin.group("section")
        if per_section != (section is not None):
            raise TableError("%s:%d: a region %s a section here" % (path, i, "names" if section else "needs"))
        if per_section and section not in sections:
            raise TableError('%s:%d: no row of %s stands under "%s" (or all of them are lists)' % (path, i, TABLE,
                                                                                                  section))
        if section in seen:
            raise TableError("%s:%d: a second region for %s" % (path, i, section or "the operations"))
        seen.append(section)
        while i < len(lines) and not END.match(lines[i]):
            i += 1
        if i == len(lines):
            raise TableError("%s: the region that starts on line %d has no END GENERATED" % (path, len(out)))
        out += emit([op for op in generated if not per_section or op.section == section], begin.group("indent"))
        out.append(lines[i])
        i += 1
    wanted = sorted(set(sections), key=sections.index) if per_section else [None]
    missing = [s for s in wanted if s not in seen]
    if missing:
        raise TableError("%s: no region for %s; add its BEGIN/END GENERATED lines where its functions go"
                         % (path, ", ".join('"%s"' % s if s else "the operations" for s in missing)))
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true", help="change nothing; fail with a diff on a stale region")
    parser.add_argument("--root", type=pathlib.Path, default=pathlib.Path(__file__).resolve().parent.parent)
    parser.add_argument("--cc", default=os.environ.get("CC", "cc"),
                        help="the C compiler whose preprocessor reads the tables (default: $CC, else cc)")
    options = parser.parse_args()
    try:
        operations = read_table(options.root, shlex.split(options.cc))
        texts = {}
        for path in FILES:
            with open(options.root / path, newline="") as f:
                text = f.read()
            # A file keeps its line ends: the regions are written, and compared, with its own.
            end = "\r\n" if "\r\n" in text else "\n"
            new = regenerate(path, text.replace("\r\n", "\n"), operations)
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
        print("generate-bindings: stale, not as %s gives them: %s (python3 scripts/generate-bindings.py writes them)"
              % (TABLE, ", ".join(stale)), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
