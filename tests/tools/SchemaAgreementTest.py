"""The schemas of docs/ under the standard's own validator (Debian's python3-jsonschema): each is
a valid draft 2020-12 schema, gives every case of schema-cases.json the verdict the case names
(the tests' own checker, tests/report/SchemaCheck.cpp, is held to the same verdicts by
SchemaTest), and accepts the documents the built tool prints.

Usage: SchemaAgreementTest.py DOCS CASES VORKALCTL SCENARIOS
"""
import copy
import json
import pathlib
import subprocess
import sys
import tempfile

import jsonschema


def load_schemas(docs):
    return {path.name: json.loads(path.read_text(encoding="utf-8")) for path in sorted(docs.glob("*.schema.json"))}


def validator(docs, schemas, name):
    base = docs.resolve().as_uri() + "/"
    store = {base + file: schema for file, schema in schemas.items()}
    resolver = jsonschema.RefResolver(base_uri=base + name, referrer=schemas[name], store=store)
    return jsonschema.Draft202012Validator(schemas[name], resolver=resolver)


def pointer_parts(pointer):
    return [part.replace("~1", "/").replace("~0", "~") for part in pointer.split("/")[1:]]


def apply_case(document, case):
    document = copy.deepcopy(document)
    for pointer, value in case.get("set", {}).items():
        *parents, last = pointer_parts(pointer)
        target = document
        for part in parents:
            target = target[int(part)] if isinstance(target, list) else target[part]
        if isinstance(target, list) and int(last) == len(target):
            target.append(value)
        elif isinstance(target, list):
            target[int(last)] = value
        else:
            target[last] = value
    for pointer in case.get("remove", []):
        *parents, last = pointer_parts(pointer)
        target = document
        for part in parents:
            target = target[int(part)] if isinstance(target, list) else target[part]
        del target[int(last) if isinstance(target, list) else last]
    return document


# Each command's document on the every-feature machine, by schema; "OUT" stands for a file.
COMMANDS = [
    ("adapters", ["adapters"]),
    ("displays", ["displays"]),
    ("power-caps", ["power", "caps", "--adapter", "0"]),
    ("power-setting", ["power", "get", "--adapter", "0", "--feature", "psr"]),
    ("dpst", ["dpst", "get", "--adapter", "0"]),
    ("lace", ["lace", "get", "--adapter", "0"]),
    ("scaling-caps", ["scaling", "caps", "--adapter", "0", "--display", "4352"]),
    ("scaling", ["scaling", "get", "--adapter", "0", "--display", "4352"]),
    ("output-format", ["output-format", "get", "--adapter", "0", "--display", "4352"]),
    ("video", ["video", "get", "--adapter", "0"]),
    ("video-fields", ["video", "fields"]),
    ("report", ["report"]),
    ("record", ["record", "-o", "OUT"]),
    ("save", ["save", "-o", "OUT"]),
    ("support-written", ["support", "-o", "OUT", "--redact"]),
    ("error", ["power", "get", "--adapter", "0", "--feature", "banana"]),
]


def main():
    docs, cases_file, tool, scenarios = (pathlib.Path(argument) for argument in sys.argv[1:5])
    schemas = load_schemas(docs)
    failures = []
    for name, schema in schemas.items():
        try:
            jsonschema.Draft202012Validator.check_schema(schema)
        except jsonschema.SchemaError as error:
            failures.append(f"{name} is no valid schema: {error.message}")

    cases = json.loads(cases_file.read_text(encoding="utf-8"))
    for case in cases["cases"]:
        base = cases["bases"][case["base"]]
        document = apply_case(base["document"], case)
        errors = list(validator(docs, schemas, base["schema"] + ".schema.json").iter_errors(document))
        if (not errors) != case["valid"]:
            said = "accepts" if not errors else "refuses (" + errors[0].message + ")"
            failures.append(f"{base['schema']}: {case['base']}, {case['what']}: the standard's validator {said}")

    machine = str(scenarios / "every-feature.json")
    with tempfile.TemporaryDirectory() as folder:
        for schema, arguments in COMMANDS:
            arguments = [str(pathlib.Path(folder) / "out.json") if word == "OUT" else word for word in arguments]
            run = subprocess.run([str(tool), "--json", "--sim", machine, *arguments], capture_output=True, check=False)
            document = json.loads(run.stdout)
            errors = list(validator(docs, schemas, schema + ".schema.json").iter_errors(document))
            if errors:
                failures.append(f"{' '.join(arguments)} against {schema}: {errors[0].message}")
            if schema == "support-written":
                support = json.loads((pathlib.Path(folder) / "out.json").read_text(encoding="utf-8"))
                errors = list(validator(docs, schemas, "support.schema.json").iter_errors(support))
                if errors:
                    failures.append(f"the support file against support: {errors[0].message}")

    for failure in failures:
        print(failure)
    print(f"{len(cases['cases'])} cases, {len(COMMANDS)} commands, {len(schemas)} schemas; {len(failures)} disagreements")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
