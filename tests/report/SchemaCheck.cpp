#include "SchemaCheck.h"

#include <regex>
#include <set>

namespace ReportTest {
namespace {

bool HasType(const nlohmann::json& value, const std::string& type) {
    if (type == "object")
        return value.is_object();
    if (type == "array")
        return value.is_array();
    if (type == "string")
        return value.is_string();
    if (type == "integer")
        return value.is_number_integer();
    if (type == "number")
        return value.is_number();
    if (type == "boolean")
        return value.is_boolean();
    if (type == "null")
        return value.is_null();
    return false;
}

const std::set<std::string> kKnown = {"$schema", "title",    "description",      "type",
                                      "enum",    "required", "properties",       "additionalProperties",
                                      "items",   "minimum",  "patternProperties"};

} // namespace

std::string CheckSchema(const nlohmann::json& value, const nlohmann::json& schema, const std::string& place) {
    const std::string at = place.empty() ? "(document)" : place;
    for (const auto& [keyword, ignored] : schema.items()) {
        if (!kKnown.contains(keyword)) {
            return at + ": the schema uses " + keyword + ", which this check does not know";
        }
    }
    if (schema.contains("type")) {
        const nlohmann::json& type = schema["type"];
        bool matches = false;
        for (const nlohmann::json& name : type.is_array() ? type : nlohmann::json::array({type})) {
            matches = matches || HasType(value, name.get<std::string>());
        }
        if (!matches) {
            return at + ": expected type " + type.dump() + ", got " + value.dump();
        }
    }
    if (schema.contains("enum") &&
        std::find(schema["enum"].begin(), schema["enum"].end(), value) == schema["enum"].end()) {
        return at + ": expected one of " + schema["enum"].dump() + ", got " + value.dump();
    }
    if (schema.contains("minimum") && value.is_number() && value.get<double>() < schema["minimum"].get<double>()) {
        return at + ": expected at least " + schema["minimum"].dump();
    }
    if (value.is_object()) {
        for (const nlohmann::json& key : schema.value("required", nlohmann::json::array())) {
            if (!value.contains(key.get<std::string>())) {
                return at + ": missing " + key.dump();
            }
        }
        const nlohmann::json properties = schema.value("properties", nlohmann::json::object());
        const nlohmann::json patterns = schema.value("patternProperties", nlohmann::json::object());
        for (const auto& [key, member] : value.items()) {
            if (properties.contains(key)) {
                if (std::string error = CheckSchema(member, properties[key], place + "/" + key); !error.empty()) {
                    return error;
                }
                continue;
            }
            bool matched = false;
            for (const auto& [pattern, memberSchema] : patterns.items()) {
                if (std::regex_search(key, std::regex(pattern))) {
                    matched = true;
                    if (std::string error = CheckSchema(member, memberSchema, place + "/" + key); !error.empty()) {
                        return error;
                    }
                }
            }
            if (!matched && schema.value("additionalProperties", true) == false) {
                return at + ": no member " + key + " allowed";
            }
        }
    }
    if (value.is_array() && schema.contains("items")) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (std::string error = CheckSchema(value[i], schema["items"], place + "/" + std::to_string(i));
                !error.empty()) {
                return error;
            }
        }
    }
    return "";
}

} // namespace ReportTest
