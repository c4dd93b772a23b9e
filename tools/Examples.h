// Two or three examples under each command's help, from one table.
#pragma once

#include <CLI/CLI.hpp>

namespace Vorkalctl {

// Sets the "Examples:" footer of every command of `app` the table has examples for; a command
// path the table names that `app` lacks is a bug of the table and throws std::logic_error.
void AddExamples(CLI::App& app);

} // namespace Vorkalctl
