#!/usr/bin/env bash
# Installs a built tree into a temporary prefix, builds examples/host against the installed
# tree as a separate project (find_package; natively also with pkg-config, and from the sources
# with add_subdirectory and with FetchContent), and runs it on the
# installed simulated VorkalLib with the shipped scenario. Checks on the way that every
# installed header compiles on its own, that the simulator sits outside the library folders and
# that every relative link of the installed documents holds. A program built from the
# pkg-config flags runs with no library path set.
#   example-host.sh [<build dir>]                native build (default: build)
#   example-host.sh --windows [<build dir>]      cross build (default: build-windows), run under
#                                                Wine in the build's own prefix
set -euo pipefail
cd "$(dirname "$0")/.."
windows=false
if [ "${1:-}" = "--windows" ]; then
    windows=true
    shift
fi
if $windows; then build=${1:-build-windows}; else build=${1:-build}; fi
scenario=every-feature

work=$(mktemp -d /tmp/vorkal-example.XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "example-host: $*" >&2; exit 1; }
# Z:\... as Wine shows a path of the host.
windows_path() { echo "Z:${1//\//\\}"; }

if $windows; then
    cxx=x86_64-w64-mingw32-g++-posix
    sim_name=VorkalLib.dll
    exe=.exe
    host_options=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake")
else
    cxx=g++
    sim_name=libVorkalLib.so
    exe=
    host_options=()
fi

cmake --install "$build" --prefix "$prefix" > "$work/install.log"

# A host's include path is <includedir>/vorkal and nothing else: a public header that needs an
# internal one fails here.
include=$prefix/include/vorkal
[ -f "$include/wrapper/Wrapper.h" ] || fail "no wrapper/Wrapper.h under $include"
# The C interface's major version, its soname.
c_major=$(sed -n 's/^#define VORKAL_C_VERSION_MAJOR \([0-9]*\)$/\1/p' "$include/vorkal.h")
(cd "$include" && find . -name '*.h' | sort) | while read -r header; do
    echo "#include \"${header#./}\"" | $cxx -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only \
        -x c++ -I "$include" - || fail "installed header ${header#./} does not compile on its own"
done

# The simulator and the recorder both carry the vendor's file name, each in a folder of its own.
sim=$(find "$prefix" -name "$sim_name" ! -path '*recorder*')
recorder=$(find "$prefix" -name "$sim_name" -path '*recorder*')
[ -n "$sim" ] && [ "$(echo "$sim" | wc -l)" -eq 1 ] || fail "expected one installed simulator, found: $sim"
[ -n "$recorder" ] && [ "$(echo "$recorder" | wc -l)" -eq 1 ] || fail "expected one installed recorder, found: $recorder"
for module in "$sim" "$recorder"; do
    case "$(dirname "$module")" in
        "$prefix/lib" | "$prefix/lib64" | "$prefix/bin" | "$prefix"/lib/*-linux-gnu) fail "installed in a library folder: $module" ;;
    esac
done
scenario_file=$(dirname "$sim")/scenarios/$scenario.json
[ -f "$scenario_file" ] || fail "no $scenario_file"

# Every relative link of the installed documents reaches an installed file (and, into a
# document, one of its headings).
python3 - "$prefix/share/doc" <<'PY' || fail "an installed document links to something not installed"
import pathlib, re, sys
def anchor(heading):
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")
documents = sorted(pathlib.Path(sys.argv[1]).rglob("*.md"))
broken = []
for document in documents:
    for target in re.findall(r"\]\(([^)\s]+)\)", document.read_text(encoding="utf-8")):
        if re.match(r"[a-z]+:", target):
            continue
        path, _, fragment = target.partition("#")
        linked = (document.parent / path).resolve() if path else document
        if not linked.is_file():
            broken.append("%s: %s (no such file)" % (document, target))
        elif fragment and linked.suffix == ".md":
            headings = re.findall(r"^#+ (.*)$", linked.read_text(encoding="utf-8"), re.M)
            if fragment not in map(anchor, headings):
                broken.append("%s: %s (no such heading)" % (document, target))
print("\n".join(broken), file=sys.stderr)
sys.exit(1 if broken or not documents else 0)
PY
for schema in docs/*.schema.json; do
    [ -f "$prefix/share/doc/Vorkal/docs/${schema#docs/}" ] || fail "not installed: $schema"
done

# The installed Python package names the prefix's C library and simulator, relative to itself;
# on Windows the C library, the library, the profile library and the C# binding sit side by side
# in bin/.
python3 - "$prefix/lib/python3/dist-packages/vorkal" <<'PY' || fail "the installed Python package names files not installed"
import os, runpy, sys
installed = runpy.run_path(os.path.join(sys.argv[1], "_installed.py"))
missing = [installed[name] for name in ("C_LIBRARY", "SIMULATOR")
           if not os.path.isfile(os.path.join(sys.argv[1], installed[name]))]
sys.exit("missing: %s" % missing if missing else 0)
PY
if $windows; then
    for file in VorkalC.dll VorkalWrapper.dll VorkalProfile.dll Vorkal.dll; do
        [ -f "$prefix/bin/$file" ] || fail "not installed: bin/$file"
    done
fi

# Natively the tool comes with its bash and zsh completion and its man page.
if ! $windows; then
    for file in share/bash-completion/completions/vorkalctl share/zsh/vendor-completions/_vorkalctl \
        share/man/man1/vorkalctl.1; do
        [ -s "$prefix/$file" ] || fail "not installed: $file"
    done
fi

# Vorkal_DIR, not CMAKE_PREFIX_PATH: the cross toolchain confines package searches to its sysroot.
cmake -S examples/host -B "$work/host" -G Ninja "${host_options[@]}" \
    -DVorkal_DIR="$(dirname "$(find "$prefix" -name VorkalConfig.cmake)")" > "$work/configure.log" \
    || { cat "$work/configure.log"; fail "configuring examples/host against $prefix failed"; }
cmake --build "$work/host" > "$work/build.log" || { cat "$work/build.log"; fail "building examples/host failed"; }

if $windows; then
    wine_prefix=$PWD/$build/wine-prefix
    [ -d "$wine_prefix" ] || fail "no Wine prefix $wine_prefix (made by the cross build)"
    run_host() {
        VORKAL_SIM_SCENARIO=$(windows_path "$scenario_file") bash scripts/wine-run.sh /usr/lib/wine/wine64 \
            "$wine_prefix" "$(windows_path "$prefix/bin")" "$@" "$(windows_path "$sim")" | tr -d '\r'
    }
else
    # The log file goes to a folder of the run's own.
    export XDG_DATA_HOME=$work/data
    mkdir -p "$XDG_DATA_HOME/Orvanta/Lumbra"
    # A host of the prefix needs nothing set but the scenario: no library path, no search path.
    clean=(env -i PATH=/usr/bin:/bin HOME="$work" XDG_DATA_HOME="$XDG_DATA_HOME" VORKAL_SIM_SCENARIO="$scenario_file")
    run_host() { "${clean[@]}" "$@" "$sim"; }
fi
run_host "$work/host/vorkal-example-host$exe" > "$work/output.txt" || { cat "$work/output.txt"; fail "the example host failed"; }
cat "$work/output.txt"

# Log lines carry the time; the rest of the output is compared whole.
log_line='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} \|(Info|Error)\| '
if grep -E "$log_line" "$work/output.txt" | grep -q '|Error|'; then
    fail "the example host logged failures on the shipped scenario"
fi
grep -vE "$log_line" "$work/output.txt" > "$work/printed.txt" || true
diff -u "examples/host/expected-$scenario.txt" "$work/printed.txt" || fail "output differs from examples/host/expected-$scenario.txt"

# The installed vorkalctl runs on the simulator and records through the recorder installed with
# it, not on the ones of the build tree.
if $windows; then
    run_tool() {
        bash scripts/wine-run.sh /usr/lib/wine/wine64 "$wine_prefix" "$(windows_path "$1/bin")" \
            "$(windows_path "$1/bin/vorkalctl.exe")" "${@:2}" | tr -d '\r'
    }
    tool_path() { windows_path "$1"; }
else
    run_tool() { "$1/bin/vorkalctl" "${@:2}"; }
    tool_path() { echo "$1"; }
fi
check_installed_tool() {
    local root=$1 installed_sim=$2
    run_tool "$root" --json --sim "$(tool_path "$scenario_file")" report > "$work/report.json" 2> "$work/report.err" \
        || { cat "$work/report.err"; fail "the installed vorkalctl report failed ($root)"; }
    python3 - "$work/report.json" "$(tool_path "$installed_sim")" <<'PY' || fail "the installed vorkalctl did not load the installed simulator ($root)"
import json, sys
requested = json.load(open(sys.argv[1]))["VendorLibrary"]["RequestedPath"]
sys.exit(0 if requested.lower() == sys.argv[2].lower() else "loaded " + requested + ", expected " + sys.argv[2])
PY
    run_tool "$root" --sim "$(tool_path "$scenario_file")" record -o "$(tool_path "$work/recording.json")" > "$work/record.log" 2>&1 \
        || { cat "$work/record.log"; fail "the installed vorkalctl could not record ($root)"; }
    [ -s "$work/recording.json" ] || fail "the installed vorkalctl wrote no recording ($root)"
    rm -f "$work/recording.json"
}
check_installed_tool "$prefix" "$sim"
if ! $windows; then
    # A moved prefix still finds its own.
    cp -a "$prefix" "$work/moved"
    check_installed_tool "$work/moved" "$work/moved${sim#"$prefix"}"
    # So does its Python package: the C library and the simulator of the moved prefix.
    "${clean[@]}" PYTHONPATH="$work/moved/lib/python3/dist-packages" python3 -c '
import sys, vorkal
vorkal.simulate(sys.argv[1])
with vorkal.Wrapper():
    print(vorkal._lib._name)
    print(vorkal.vendor_library().requested_path)' "$scenario_file" > "$work/moved-python.txt" \
        || { cat "$work/moved-python.txt"; fail "the Python package of the moved prefix failed"; }
    diff -u <(printf '%s\n' "$work/moved/lib/libVorkalC.so.$c_major" "$work/moved${sim#"$prefix"}") "$work/moved-python.txt" \
        || fail "the Python package of the moved prefix loaded another prefix's libraries"
fi

if ! $windows; then
    grep -q '|Info| Example host: vendor context open' "$XDG_DATA_HOME"/Orvanta/Lumbra/lumbra_pexa_wrapper_log_*.txt \
        || fail "no log file under $XDG_DATA_HOME/Orvanta/Lumbra"

    # The same program, built from the pkg-config flags, prints the same.
    pc_dir=$(dirname "$(find "$prefix" -name vorkal.pc)")
    read -r -a pc_flags <<< "$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs vorkal)"
    g++ -std=c++20 -Wall -Wextra -Wpedantic -Werror examples/host/*.cpp "${pc_flags[@]}" -o "$work/host-pkgconfig" \
        || fail "building examples/host with pkg-config flags failed"
    # Nothing but the flags: the program finds the installed library by itself.
    run_host "$work/host-pkgconfig" \
        | grep -vE "$log_line" | diff -u "$work/printed.txt" - || fail "the pkg-config build prints something else"
fi
# The C interface's example, a C host found with find_package (Vorkal::VorkalC) and natively
# also built from vorkal-c.pc's flags.
cmake -S capi/example -B "$work/c-host" -G Ninja "${host_options[@]}" \
    -DVorkal_DIR="$(dirname "$(find "$prefix" -name VorkalConfig.cmake)")" > "$work/c-configure.log" \
    || { cat "$work/c-configure.log"; fail "configuring capi/example against $prefix failed"; }
cmake --build "$work/c-host" > "$work/c-build.log" || { cat "$work/c-build.log"; fail "building capi/example failed"; }
run_host "$work/c-host/vorkal-c-example$exe" > "$work/c-output.txt" || { cat "$work/c-output.txt"; fail "the C example failed"; }
grep -q '^adapter 0: Simulated Integrated Graphics' "$work/c-output.txt" && grep -q '^display .* scaling type' "$work/c-output.txt" \
    || { cat "$work/c-output.txt"; fail "the C example printed no adapter or display"; }
if ! $windows; then
    pc_dir=$(dirname "$(find "$prefix" -name vorkal-c.pc)")
    # vorkal-c.pc's version and the soname are vorkal.h's.
    [ "$(PKG_CONFIG_PATH=$pc_dir pkg-config --modversion vorkal-c | cut -d. -f1)" = "$c_major" ] \
        && [ -f "$pc_dir/../libVorkalC.so.$c_major" ] || fail "vorkal-c.pc or the soname is not version $c_major"
    read -r -a pc_flags <<< "$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs vorkal-c)"
    gcc -std=c99 -Wall -Wextra -Wpedantic -Werror capi/example/main.c "${pc_flags[@]}" -o "$work/c-host-pkgconfig" \
        || fail "building capi/example with pkg-config flags failed"
    run_host "$work/c-host-pkgconfig" \
        | grep -vE "$log_line" | diff -u <(grep -vE "$log_line" "$work/c-output.txt") - || fail "the pkg-config build of capi/example prints something else"
fi
if ! $windows; then
    # docs/C.md's examples as the installed document has them, each run as written on the
    # installed simulator: the C one built from vorkal-c.pc's flags, the Python ones on the
    # installed package (PYTHONPATH, the document's one line), the C# one on the installed
    # Vorkal.dll, copied with its config beside the program as a host's build does.
    python3 - "$prefix/share/doc/Vorkal/docs/C.md" "$work/doc" <<'PY' || fail "docs/C.md lacks an example"
import pathlib, re, sys
text = pathlib.Path(sys.argv[1]).read_text(encoding="utf-8")
folder = pathlib.Path(sys.argv[2])
folder.mkdir()
suffixes = {"c": ".c", "python": ".py", "csharp": ".cs"}
found = {}
for language, code in re.findall(r"^```(c|python|csharp)\n(.*?)^```$", text, re.S | re.M):
    found[language] = found.get(language, 0) + 1
    (folder / ("example-%d%s" % (found[language], suffixes[language]))).write_text(code, encoding="utf-8")
sys.exit(0 if set(found) == set(suffixes) else "examples found: %s" % found)
PY
    python_dir=$prefix/lib/python3/dist-packages
    dotnet_dir=$(dirname "$(find "$prefix" -name Vorkal.dll)")
    [ -f "$python_dir/vorkal/__init__.py" ] || fail "the Python package is not installed in $python_dir"
    [ -f "$dotnet_dir/Vorkal.dll.config" ] || fail "no Vorkal.dll.config beside $dotnet_dir/Vorkal.dll"
    for example in "$work"/doc/example-*; do
        case $example in
            *.c)
                read -r -a pc_flags <<< "$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs vorkal-c)"
                gcc -std=c99 -Wall -Wextra -Wpedantic -Werror "$example" "${pc_flags[@]}" -o "${example%.c}" \
                    || fail "docs/C.md's C example does not build"
                run=("${example%.c}" "$sim") ;;
            *.py)
                run=(env PYTHONPATH="$python_dir" python3 "$example" "$scenario_file") ;;
            *.cs)
                cp "$dotnet_dir/Vorkal.dll" "$dotnet_dir/Vorkal.dll.config" "$work/doc/"
                mcs -nologo -langversion:7 -warnaserror -r:"$work/doc/Vorkal.dll" -out:"${example%.cs}.exe" "$example" \
                    || fail "docs/C.md's C# example does not build"
                run=(mono "${example%.cs}.exe" "$sim") ;;
        esac
        (cd "$work/doc" && "${clean[@]}" "${run[@]}") > "$example.out" 2>&1 || { cat "$example.out"; fail "docs/C.md's example $(basename "$example") failed"; }
        if grep -E "$log_line" "$example.out" | grep -q '|Error|'; then
            cat "$example.out"; fail "docs/C.md's example $(basename "$example") logged failures"
        fi
    done
    echo "example-host: docs/C.md's examples ran:" $(cd "$work/doc" && ls example-*.out | sed 's/\.out$//')
    # The guide's line for Python, on the installed simulator alone.
    "${clean[@]}" PYTHONPATH="$python_dir" python3 -m vorkal adapters --sim "$scenario_file" > "$work/python-adapters.txt" \
        || { cat "$work/python-adapters.txt"; fail "python -m vorkal --sim failed on the installed package"; }
    grep -q 'Simulated Integrated Graphics' "$work/python-adapters.txt" || fail "python -m vorkal listed no adapter"

    # A host that builds the project as part of its own, with add_subdirectory and with
    # FetchContent, gets the library and the simulator only (no tests, benchmarks or tools),
    # compiles it with its own settings, and prints the same.
    tar -C "$PWD" --exclude='./build*' --exclude=./.git -czf "$work/vorkal-source.tar.gz" .
    for way in subdirectory FetchContent; do
        if [ $way = subdirectory ]; then
            take=(-DVORKAL_EXAMPLE_SOURCE_DIR="$PWD")
            project_build=$work/host-$way/vorkal
        else
            take=(-DVORKAL_EXAMPLE_FETCH_URL="$work/vorkal-source.tar.gz")
            project_build=$work/host-$way/_deps/vorkal-build
        fi
        cmake -S examples/host -B "$work/host-$way" -G Ninja "${take[@]}" > "$work/configure-$way.log" \
            || { cat "$work/configure-$way.log"; fail "configuring examples/host with $way failed"; }
        cmake --build "$work/host-$way" -j "${VORKAL_JOBS:-$(nproc)}" > "$work/build-$way.log" \
            || { cat "$work/build-$way.log"; fail "building examples/host with $way failed"; }
        for own in tests bench tools recorder; do
            [ ! -e "$project_build/$own" ] || fail "a host taking the project with $way builds its $own/"
        done
        VORKAL_SIM_SCENARIO=$scenario_file "$work/host-$way/vorkal-example-host" "$project_build/sim/$sim_name" \
            | grep -vE "$log_line" | diff -u "$work/printed.txt" - || fail "the host built with $way prints something else"
    done
fi
echo "example-host: the example host built and ran against the installed tree ($($windows && echo Windows, under Wine || echo native))"
