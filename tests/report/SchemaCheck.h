// A validator of the part of JSON Schema (draft 2020-12) that the schemas in docs/ use: type (a
// name or a list of names; an integer is any number without a fraction, 1.0 among them), enum,
// const, required, properties, patternProperties and pattern (ECMAScript regular expressions),
// additionalProperties (false or a schema), propertyNames, minProperties, items, uniqueItems,
// minimum, maximum, minLength (in characters), allOf, anyOf, oneOf, not, if with then and else,
// and $ref to a member of $defs, in the same file ("#/$defs/Flags") or in another file of its
// folder ("common.schema.json#/$defs/Flags"), or to another file whole ("report.schema.json").
// Any other keyword in a schema is a failure, so the schema cannot grow past what is checked;
// the SchemaAgreement test holds its verdicts to the standard's own validator's.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace ReportTests {

// Empty when `value` satisfies `schema`; otherwise the JSON pointer of the first violation and
// what was expected there.
// A $ref to another file is refused here: there is no folder to find it in.
std::string CheckSchema(const nlohmann::json& value, const nlohmann::json& schema, const std::string& place = "");
// The same against the schema in the file at `path`, whose $ref may name the files beside it.
std::string CheckSchemaFile(const nlohmann::json& value, const std::string& path);

} // namespace ReportTests
