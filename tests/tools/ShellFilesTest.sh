#!/usr/bin/env bash
# The generated completion scripts and man page against the tool's own --help: at every command,
# each subcommand and option its help lists is offered; an option's values complete to their
# names and a file option to file names; zsh's script alike; the man page has every command with
# its options and examples.
#   ShellFilesTest.sh <vorkalctl> <folder of vorkalctl.bash, _vorkalctl, vorkalctl.1>
set -euo pipefail
tool=$1
shell_dir=$(cd "$2" && pwd)
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# What one --help lists: its subcommands (under every heading of commands: "Subcommands:", the
# tool's groups), and every option name (option groups included).
commands_heading='/^[A-Z][a-z]*:$/ && !/^(Options|Positionals|Examples):$/'
help_commands() { "$tool" "$@" --help | awk "$commands_heading"' { s = 1; next } /^[^ ]/ { s = 0 } s && /^  [a-z]/ { print $1 }'; }
help_options() {
    "$tool" "$@" --help | awk "$commands_heading"' || /^Exit status:/ { exit } $1 ~ /^-/ { print $1 }' | tr ',' '\n' | grep '^-'
}

# The words each shell offers after "vorkalctl WORD..." (the last word is the one completed).
bash_offers() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _vorkalctl; printf "%s\n" "${COMPREPLY[@]}"' \
        _ "$shell_dir/vorkalctl.bash" vorkalctl "$@"
}
zsh_offers() {
    # compadd keeps what matches the word being completed, as zsh's own does.
    zsh -c 'compadd() { shift; local w; for w in "$@"; do [[ $w == ${words[CURRENT]}* ]] && print -- $w; done; return 0; }
            _files() { print -- "<files>"; }
            source "$1" > /dev/null; shift; words=("$@"); CURRENT=$#; _vorkalctl' \
        _ "$shell_dir/_vorkalctl" vorkalctl "$@"
}

# Every command path, breadth first, as words ("power get").
paths=("")
for ((i = 0; i < ${#paths[@]}; i++)); do
    read -r -a words <<< "${paths[i]}"
    for command in $(help_commands "${words[@]}"); do
        paths+=("${paths[i]:+${paths[i]} }$command")
    done
done
[ ${#paths[@]} -gt 10 ] || fail "found only ${#paths[@]} commands in --help"

for shell in bash zsh; do
    for path in "${paths[@]}"; do
        read -r -a words <<< "$path"
        offered=$("${shell}_offers" "${words[@]}" "")
        for expected in $(help_commands "${words[@]}") $(help_options "${words[@]}"); do
            grep -qxF -- "$expected" <<< "$offered" || fail "$shell: 'vorkalctl $path' does not offer $expected"
        done
    done
    # Values by name, and a partial word: the words before, the word completed, what is offered.
    while IFS='|' read -r line current expected; do
        read -r -a words <<< "$line"
        offered=$("${shell}_offers" "${words[@]}" "$current" | sort | tr '\n' ' ')
        [ "$offered" = "$expected " ] || fail "$shell: 'vorkalctl $line $current' offers '$offered', expected '$expected '"
    done <<'CASES'
power get --feature||fbc lrr psr
power set --adapter 0 --enable||0 1 false no off on true yes
scaling set --type|c|centered custom
|po|power
video|g|get
CASES
done

# A file option completes file names: bash from the current folder, zsh through _files.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/machine.json"
offered=$(cd "$work" && bash_offers --sim ma)
[ "$offered" = "machine.json" ] || fail "bash: --sim offers '$offered', expected machine.json"
offered=$(zsh_offers power get --sim "")
[ "$offered" = "<files>" ] || fail "zsh: --sim offers '$offered', expected files"

# The man page: one, for vorkalctl, with a section of each command naming its options and its
# examples, and the sections of the environment, the files and the exit status; it names no file
# of the source tree, which an installed system lacks.
man=$shell_dir/vorkalctl.1
if [ -f "$man" ]; then
    plain=$(sed 's/\\-/-/g; s/\\f[BIR]//g' "$man")
    grep -q '^\.TH VORKALCTL "1"' "$man" || fail "man page has no .TH VORKALCTL 1 heading"
    for section in OPTIONS COMMANDS ENVIRONMENT FILES '"EXIT STATUS"'; do
        grep -q "^\.SH $section\$" "$man" || fail "man page has no section $section"
    done
    for path in "${paths[@]}"; do
        [ -n "$path" ] || continue
        read -r -a words <<< "$path"
        grep -qx "\.SS \"vorkalctl $path\"" <<< "$plain" || fail "man page has no section for vorkalctl $path"
        for option in $(help_options "${words[@]}"); do
            [ "$option" = -h ] || [ "$option" = --help ] || grep -q -- "$option" <<< "$plain" ||
                fail "man page does not name $option of vorkalctl $path"
        done
    done
    grep -q 'VORKAL_SIM_LIBRARY' <<< "$plain" || fail "man page names no VORKAL_SIM_LIBRARY"
    grep -q 'lumbra_pexa_wrapper_log_' <<< "$plain" || fail "man page names no log file"
    grep -q 'vorkalctl power get --feature fbc' <<< "$plain" || fail "man page lacks the examples of power get"
    ! grep -q 'docs/' <<< "$plain" || fail "man page names a file of the source tree: $(grep 'docs/' <<< "$plain")"
else
    fail "no man page at $man"
fi

[ "$failures" -eq 0 ] || exit 1
echo "completion and man page: ${#paths[@]} commands checked"
