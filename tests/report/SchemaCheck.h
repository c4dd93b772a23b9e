// A validator of the part of JSON Schema that docs/report.schema.json uses: type (a name or a
// list of names), enum, required, properties, patternProperties (ECMAScript regular
// expressions), additionalProperties false, items, minimum.
// Any other keyword in a schema is a failure, so the schema cannot grow past what is checked.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace ReportTest {

// Empty when `value` satisfies `schema`; otherwise the JSON pointer of the first violation and
// what was expected there.
std::string CheckSchema(const nlohmann::json& value, const nlohmann::json& schema, const std::string& place = "");

} // namespace ReportTest
