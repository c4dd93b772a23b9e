#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test the project. Safe to run again:
# it only calls apt-get when a package is missing.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev googletest libbenchmark-dev
          nlohmann-json3-dev libcli11-dev binutils pkg-config
          g++-mingw-w64-x86-64-posix wine wine64
          clang-14 libfuzzer-14-dev libclang-rt-14-dev valgrind clang-format-14 clang-tidy-14
          libc++-14-dev libc++abi-14-dev python3 python3-venv python3-pytest python3-setuptools python3-jsonschema
          mono-mcs mono-runtime help2man zsh)
packages+=("$@")

# One query for all of them: what is installed, of those named.
# (dpkg-query fails when one of them is unknown to it, and lists the others all the same.)
installed=" $( (dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true) \
    | awk '/ install ok installed$/ { printf "%s ", $1 }')"
missing=()
for package in "${packages[@]}"; do
    [[ $installed == *" $package "* ]] || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
