// The tests' own check of JSON Schema: each keyword it knows accepts what it allows and refuses
// what it does not, and a schema with a keyword it does not know is refused wherever it is.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "report/SchemaCheck.h"

namespace {

using nlohmann::json;

// Each row pairs a schema and a value, both as JSON text, with the wording the verdict must
// contain. That wording starts with the place of the violation, (document) for the root or a
// pointer such as /lacy, so a row also fixes where the error is reported. The oneOf row with 3
// shows an overlap: 3 is an integer and is also at least 0, so both branches match and the message
// counts 2.
TEST(SchemaCheck, EachKeywordAcceptsAndRefuses) {
    const struct {
        const char* schema;
        const char* value;
        const char* error; // "" when the value satisfies the schema
    } cases[] = {
        {R"({"const": "failed"})", R"("failed")", ""},
        {R"({"const": "failed"})", R"("applied")", R"((document): expected "failed", got "applied")"},
        {R"({"enum": [1, 2]})", "3", "(document): expected one of [1,2], got 3"},
        {R"({"propertyNames": {"enum": ["lace"]}})", R"({"lace": true})", ""},
        {R"({"propertyNames": {"enum": ["lace"]}})", R"({"lace": true, "lacy": true})",
         R"(/lacy: expected one of ["lace"], got "lacy")"},
        {R"({"minProperties": 1})", "{}", "(document): expected at least 1 members"},
        {R"({"minProperties": 1})", R"({"Enable": true})", ""},
        {R"({"uniqueItems": true})", "[1, 2, 1]", "(document): items 0 and 2 are the same"},
        {R"({"uniqueItems": true})", R"([{"TargetId": 1}, {"TargetId": 2}])", ""},
        {R"({"allOf": [{"type": "integer"}, {"minimum": 2}]})", "1", "(document): expected at least 2"},
        {R"({"anyOf": [{"enum": ["identity"]}, {"type": "integer"}]})", "16", ""},
        {R"({"anyOf": [{"enum": ["identity"]}, {"type": "integer"}]})", R"("custom")",
         "(document): matches none of anyOf"},
        {R"({"oneOf": [{"type": "integer"}, {"minimum": 0}]})", "3", "(document): matches 2 of oneOf, not one"},
        {R"({"oneOf": [{"type": "integer"}, {"type": "string"}]})", R"("a")", ""},
        {R"({"if": {"properties": {"Result": {"const": "failed"}}}, "then": {"required": ["Failure"]},
             "else": {"properties": {"Failure": {"type": "null"}}}})",
         R"({"Result": "failed"})", R"((document): missing "Failure")"},
        {R"({"if": {"properties": {"Result": {"const": "failed"}}}, "then": {"required": ["Failure"]},
             "else": {"properties": {"Failure": {"type": "null"}}}})",
         R"({"Result": "applied", "Failure": {}})", R"(/Failure: expected type "null", got {})"},
        {R"({"if": {"properties": {"Result": {"const": "failed"}}}, "then": {"required": ["Failure"]}})",
         R"({"Result": "applied"})", ""},
    };
    for (const auto& test : cases) {
        // The rows have no names, so the schema and the value together tell which one failed.
        SCOPED_TRACE(std::string(test.schema) + " with " + test.value);
        // The value is passed first although the table lists the schema first; swapped arguments
        // would still compile, since both are json.
        const std::string error = ReportTests::CheckSchema(json::parse(test.value), json::parse(test.schema));
        // An empty expectation needs a branch of its own: searching for "" succeeds at position 0
        // of any string, so the search below would pass whatever error came back.
        if (std::string(test.error).empty()) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(test.error), std::string::npos) << error;
        }
    }
}

// Wherever it stands, even where the document does not reach: a rule that is never checked
// would let anything through.
TEST(SchemaCheck, AKeywordItDoesNotKnowIsRefusedAnywhere) {
    // There is no value column because each schema is checked against null, which has no members
    // or items to lead the check into a subschema. In the anyOf row null already satisfies the
    // first branch, yet the keyword in the second must be reported; in the if row null is not 1,
    // so then does not apply, and its maxLength must be reported all the same.
    const struct {
        const char* schema;
        const char* error;
    } cases[] = {
        {R"({"maxItems": 2})", "(schema): the schema uses maxItems, which this check does not know"},
        {R"({"properties": {"Absent": {"maxProperties": 1}}})",
         "/properties/Absent: the schema uses maxProperties, which this check does not know"},
        {R"({"not": {"exclusiveMaximum": 1}})",
         "/not: the schema uses exclusiveMaximum, which this check does not know"},
        {R"({"$defs": {"Unused": {"format": "date-time"}}})",
         "/$defs/Unused: the schema uses format, which this check does not know"},
        {R"({"anyOf": [{"type": "null"}, {"dependentRequired": {}}]})",
         "/anyOf/1: the schema uses dependentRequired, which this check does not know"},
        {R"({"if": {"const": 1}, "then": {"maxLength": 3}})",
         "/then: the schema uses maxLength, which this check does not know"},
        {R"({"items": {"contains": {}}})", "/items: the schema uses contains, which this check does not know"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.schema);
        // The whole text is compared here, not a part of it. The place is a pointer into the
        // schema, with (schema) for its root, not into the document.
        EXPECT_EQ(ReportTests::CheckSchema(json::parse("null"), json::parse(test.schema)), test.error);
    }
}

} // namespace
