# What the tool's shell tests share, sourced after their arguments are read: a folder of their
# own (removed at the end), and fail, which counts a failure; `exit "$failures"` ends the test.
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
