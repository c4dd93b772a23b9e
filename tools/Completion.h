// Shell completion for vorkalctl, generated from the tool's own command definitions: the
// commands, their options and, where an option lists its values, those values. An option whose
// value is a file (its type name says FILE) completes file names.
//
//   vorkalctl --completion bash > /usr/share/bash-completion/completions/vorkalctl
//   vorkalctl --completion zsh  > /usr/share/zsh/vendor-completions/_vorkalctl
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>

namespace Vorkalctl {

// The shells a script can be generated for, as --completion spells them.
inline constexpr std::string_view kCompletionShells[] = {"bash", "zsh"};

// The completion script for `shell` (one of kCompletionShells); throws std::invalid_argument for
// any other.
std::string CompletionScript(const CLI::App& app, std::string_view shell);

} // namespace Vorkalctl
