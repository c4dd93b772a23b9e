"""Every record's ctypes structure against vorkal.h: the C program VORKAL_RECORD_LAYOUT (the
records table expanded over the C header) prints each record's size and each field's offset
and size, and the structure the package builds must have the same fields, in the same order,
at the same places."""
import ctypes
import os
import subprocess

from vorkal import _records


def c_layouts():
    """{name: (Python class, size, [(field, offset, size)])} as the C compiler lays them out."""
    printed = subprocess.run([os.environ["VORKAL_RECORD_LAYOUT"]], capture_output=True, text=True, check=True).stdout
    layouts, fields = {}, None
    for line in printed.splitlines():
        kind, name, *rest = line.split()
        if kind == "record":
            fields = []
            layouts[name] = (rest[0], int(rest[2]), fields)
        else:
            fields.append((name, int(rest[0]), int(rest[1])))
    return layouts


def python_layout(structure):
    return [(name, getattr(structure, name).offset, getattr(structure, name).size)
            for name, _ in structure._fields_]


def test_every_record_is_laid_out_as_in_c():
    layouts = c_layouts()
    assert len(layouts) >= 20  # every record of the table, nested ones included
    for name, (python, size, fields) in layouts.items():
        structure = getattr(_records, python)._c
        assert (name, python_layout(structure), ctypes.sizeof(structure)) == (name, fields, size)


def test_a_field_the_header_lacks_is_told_apart():
    """The comparison sees one field too many, or one out of its place."""
    python, size, fields = c_layouts()["lace_setting_request"]
    grown = type("Grown", (ctypes.Structure,), {"_fields_": getattr(_records, python)._c._fields_ + [
        ("extra", ctypes.c_int32)]})
    swapped = type("Swapped", (ctypes.Structure,), {"_fields_": [("size", ctypes.c_uint32), ("enable", ctypes.c_int32),
                                                                  ("is_set", ctypes.c_int32)]})
    for structure in (grown, swapped):
        assert python_layout(structure) != fields


def test_every_record_and_enumeration_is_one_of_the_package():
    """A record the records table adds reaches hosts as vorkal.<Record> (the import at the top of
    vorkal/__init__.py), but for the thread's last failure, which VorkalError carries."""
    import inspect
    import vorkal
    public = {name for name, value in vars(_records).items()
              if inspect.isclass(value) and value.__module__ == _records.__name__ and not name.startswith("_")}
    assert public - set(vars(vorkal)) == {"LastError"}
