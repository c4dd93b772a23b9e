/*
 * Checks a JSON value against a JSON Schema and returns the first violation as text, or an empty
 * string when the value fits. A schema document first has its keywords walked, so an unsupported
 * one is reported instead of ignored. Check then works through one schema object and calls itself
 * for members, items and variants; CheckRef follows a $ref and comes back to Check with the
 * document the reference led to. One Files object is shared by such a run and keeps the documents
 * it read. The two public functions differ in whether a $ref may lead to another file.
 */
#include "SchemaCheck.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>

namespace ReportTests {
namespace {

// An unknown type name gives false for any value, so a misspelled type in a schema shows up as a
// violation instead of passing.
bool HasType(const nlohmann::json& value, const std::string& type) {
    if (type == "object")
        return value.is_object();
    if (type == "array")
        return value.is_array();
    if (type == "string")
        return value.is_string();
    // 1.0 passes and 1.5 does not. The isfinite test is needed because truncating an infinity
    // gives the same infinity, which would otherwise count as an integer.
    if (type == "integer") // a number without a fraction, as the standard counts 1.0 among them
        return value.is_number_integer() || (value.is_number_float() && std::isfinite(value.get<double>()) &&
                                             std::trunc(value.get<double>()) == value.get<double>());
    if (type == "number")
        return value.is_number();
    if (type == "boolean")
        return value.is_boolean();
    if (type == "null")
        return value.is_null();
    return false;
}

// A name belongs here only once Check acts on it or it constrains nothing, as title does; listing
// it alone would let its rule go unchecked. A keyword that holds schemas also needs a branch in
// UnknownKeyword, or what is nested under it is not walked.
const std::set<std::string> kKnown = {"$schema",
                                      "title",
                                      "description",
                                      "type",
                                      "enum",
                                      "const",
                                      "required",
                                      "properties",
                                      "additionalProperties",
                                      "patternProperties",
                                      "propertyNames",
                                      "minProperties",
                                      "items",
                                      "uniqueItems",
                                      "minimum",
                                      "maximum",
                                      "minLength",
                                      "pattern",
                                      "not",
                                      "allOf",
                                      "anyOf",
                                      "oneOf",
                                      "if",
                                      "then",
                                      "else",
                                      "$ref",
                                      "$defs"};

// The first keyword anywhere in `schema` (at `place`, a JSON pointer) that this check does not
// know; empty when there is none. The whole schema is walked, not only the parts a document
// reaches, so a schema cannot hold a rule that is never checked.
std::string UnknownKeyword(const nlohmann::json& schema, const std::string& place) {
    // A boolean is let through because additionalProperties may be true or false instead of a
    // schema.
    if (!schema.is_object()) {
        return schema.is_boolean() ? "" : (place.empty() ? "(schema)" : place) + ": a schema must be an object";
    }
    for (const auto& [keyword, member] : schema.items()) {
        const std::string at = place + "/" + keyword;
        if (!kKnown.contains(keyword)) {
            return (place.empty() ? "(schema)" : place) + ": the schema uses " + keyword +
                   ", which this check does not know";
        }
        std::string error;
        // The keys under these three are names or patterns chosen by the schema's writer, not
        // keywords, so only the values are walked. A property called "color" must not be reported
        // as an unknown keyword.
        if (keyword == "properties" || keyword == "patternProperties" || keyword == "$defs") {
            for (const auto& [name, sub] : member.items()) {
                // Once an error is found it is kept and the remaining siblings are no longer
                // walked, so the first one is what the caller sees.
                error = error.empty() ? UnknownKeyword(sub, at + "/" + name) : error;
            }
        } else if (keyword == "allOf" || keyword == "anyOf" || keyword == "oneOf") {
            for (std::size_t i = 0; i < member.size(); ++i) {
                error = error.empty() ? UnknownKeyword(member[i], at + "/" + std::to_string(i)) : error;
            }
        } else if (keyword == "items" || keyword == "if" || keyword == "then" || keyword == "else" ||
                   keyword == "propertyNames" || keyword == "additionalProperties" || keyword == "not") {
            error = UnknownKeyword(member, at);
        }
        if (!error.empty()) {
            return error;
        }
    }
    return "";
}

// Characters, as the standard counts a string's length: the UTF-8 bytes that start one.
std::size_t Characters(const std::string& text) {
    // Bytes of the form 10xxxxxx continue a character and are left out. "é" is C3 A9 in UTF-8:
    // only C3 counts, so its length is 1.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Where a $ref is looked up: the file the schema at hand came from, and its folder.
struct Files {
    std::filesystem::path folder; // empty: no other file can be read
    std::map<std::string, nlohmann::json> loaded;

    // Reads a schema file at its first use and returns the kept document afterwards. Throws when
    // the file cannot be read or parsed, or uses an unknown keyword; CheckRef and CheckSchemaFile
    // turn that into returned text.
    const nlohmann::json& Load(const std::string& name) {
        auto found = loaded.find(name);
        if (found == loaded.end()) {
            std::ifstream in(folder / name, std::ios::binary);
            // Without the test for an empty folder, the name would be looked up in the working
            // directory.
            if (folder.empty() || !in) {
                throw std::runtime_error("cannot read the schema " + name);
            }
            // References into a std::map stay valid as it grows. Check relies on this: it holds
            // `root` from one document while a nested $ref may load another.
            found = loaded.emplace(name, nlohmann::json::parse(in)).first;
            if (const std::string error = UnknownKeyword(found->second, ""); !error.empty()) {
                throw std::runtime_error(name + ": " + error);
            }
        }
        return found->second;
    }
};

// Declared ahead because Check and CheckRef call each other. `place` is the JSON pointer of
// `value` for messages, empty at the top; `root` is the document in which a "#/..." reference of
// `schema` is looked up.
std::string Check(const nlohmann::json& value, const nlohmann::json& schema, const std::string& place,
                  const nlohmann::json& root, Files& files);

// "other.schema.json#/$defs/Name" or "#/$defs/Name".
std::string CheckRef(const nlohmann::json& value, const std::string& ref, const std::string& place,
                     const nlohmann::json& root, Files& files) {
    // "other.schema.json#/$defs/Name" splits into the file "other.schema.json" and the pointer
    // "/$defs/Name". With no '#' the whole text is the file, and the empty pointer means the
    // entire document.
    const std::size_t hash = ref.find('#');
    const std::string file = ref.substr(0, hash);
    const std::string pointer = hash == std::string::npos ? "" : ref.substr(hash + 1);
    try {
        const nlohmann::json& target = file.empty() ? root : files.Load(file);
        // `target` is passed on as the new root, so a "#/..." reference inside the other file is
        // looked up there and not in the file that led to it. A pointer to nothing makes at()
        // throw, which is reported below.
        return Check(value, target.at(nlohmann::json::json_pointer(pointer)), place, target, files);
    } catch (const std::exception& error) {
        return (place.empty() ? "(document)" : place) + ": the $ref " + ref + " cannot be followed: " + error.what();
    }
}

// Keywords that concern one kind of value are skipped for other kinds: a minimum says nothing
// about a string unless type also demands a number. Since `schema` is const, operator[] may only
// be used on a key known to exist, hence the contains() before each such lookup.
std::string Check(const nlohmann::json& value, const nlohmann::json& schema, const std::string& place,
                  const nlohmann::json& root, Files& files) {
    const std::string at = place.empty() ? "(document)" : place;
    // The keywords beside a $ref still apply, so a clean result from the reference does not end
    // the check.
    if (schema.contains("$ref")) {
        if (std::string error = CheckRef(value, schema["$ref"].get<std::string>(), place, root, files);
            !error.empty()) {
            return error;
        }
    }
    if (schema.contains("type")) {
        const nlohmann::json& type = schema["type"];
        bool matches = false;
        // type is one name or an array of names; a single name is wrapped in an array so that one
        // loop serves both, and one match is enough.
        for (const nlohmann::json& name : type.is_array() ? type : nlohmann::json::array({type})) {
            matches = matches || HasType(value, name.get<std::string>());
        }
        if (!matches) {
            return at + ": expected type " + type.dump() + ", got " + value.dump();
        }
    }
    // JSON numbers compare by value here, so 1.0 is accepted where the enum lists 1. The same
    // holds for const.
    if (schema.contains("enum") &&
        std::find(schema["enum"].begin(), schema["enum"].end(), value) == schema["enum"].end()) {
        return at + ": expected one of " + schema["enum"].dump() + ", got " + value.dump();
    }
    if (schema.contains("const") && value != schema["const"]) {
        return at + ": expected " + schema["const"].dump() + ", got " + value.dump();
    }
    // Both bounds are inclusive: with a minimum of 5, the value 5 passes.
    if (schema.contains("minimum") && value.is_number() && value.get<double>() < schema["minimum"].get<double>()) {
        return at + ": expected at least " + schema["minimum"].dump();
    }
    if (schema.contains("maximum") && value.is_number() && value.get<double>() > schema["maximum"].get<double>()) {
        return at + ": expected at most " + schema["maximum"].dump();
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (schema.contains("minLength") && Characters(text) < schema["minLength"].get<std::size_t>()) {
            return at + ": expected at least " + schema["minLength"].dump() + " characters, got " + value.dump();
        }
        // The search is not anchored: the pattern "b" accepts "abc". A schema that means the whole
        // string must write ^ and $ itself. Patterns for member names work the same way.
        if (schema.contains("pattern") && !std::regex_search(text, std::regex(schema["pattern"].get<std::string>()))) {
            return at + ": expected a match of " + schema["pattern"].dump() + ", got " + value.dump();
        }
    }
    if (value.is_object()) {
        for (const nlohmann::json& key : schema.value("required", nlohmann::json::array())) {
            if (!value.contains(key.get<std::string>())) {
                return at + ": missing " + key.dump();
            }
        }
        if (schema.contains("minProperties") && value.size() < schema["minProperties"].get<std::size_t>()) {
            return at + ": expected at least " + schema["minProperties"].dump() + " members";
        }
        // Each member's name is checked as a string value of its own, so minLength or pattern can
        // apply to it; the place reported is that of the member.
        if (schema.contains("propertyNames")) {
            for (const auto& [key, member] : value.items()) {
                if (std::string error = Check(key, schema["propertyNames"], place + "/" + key, root, files);
                    !error.empty()) {
                    return error;
                }
            }
        }
        const nlohmann::json properties = schema.value("properties", nlohmann::json::object());
        const nlohmann::json patterns = schema.value("patternProperties", nlohmann::json::object());
        for (const auto& [key, member] : value.items()) {
            if (properties.contains(key)) {
                if (std::string error = Check(member, properties[key], place + "/" + key, root, files);
                    !error.empty()) {
                    return error;
                }
                continue;
            }
            // A name may match several patterns, and its member must then satisfy the schema of
            // each of them.
            bool matched = false;
            for (const auto& [pattern, memberSchema] : patterns.items()) {
                if (std::regex_search(key, std::regex(pattern))) {
                    matched = true;
                    if (std::string error = Check(member, memberSchema, place + "/" + key, root, files);
                        !error.empty()) {
                        return error;
                    }
                }
            }
            // Left out, additionalProperties counts as true and admits anything. With properties
            // {"a"}, the pattern "^x-" and additionalProperties false, "x-1" is taken by the
            // pattern while "b" is refused.
            const nlohmann::json additional = schema.value("additionalProperties", nlohmann::json(true));
            if (!matched && additional == false) {
                return at + ": no member " + key + " allowed";
            }
            if (!matched && additional.is_object()) {
                if (std::string error = Check(member, additional, place + "/" + key, root, files); !error.empty()) {
                    return error;
                }
            }
        }
    }
    // Each pair is compared once, so the cost grows with the square of the length. [1, 2, 1] is
    // reported as items 0 and 2.
    if (value.is_array() && schema.value("uniqueItems", false)) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            for (std::size_t j = i + 1; j < value.size(); ++j) {
                if (value[i] == value[j]) {
                    return at + ": items " + std::to_string(i) + " and " + std::to_string(j) + " are the same";
                }
            }
        }
    }
    if (value.is_array() && schema.contains("items")) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (std::string error = Check(value[i], schema["items"], place + "/" + std::to_string(i), root, files);
                !error.empty()) {
                return error;
            }
        }
    }
    // The variants last, so that a member's own violation is told at the member.
    for (const nlohmann::json& each : schema.value("allOf", nlohmann::json::array())) {
        if (std::string error = Check(value, each, place, root, files); !error.empty()) {
            return error;
        }
    }
    for (const char* keyword : {"anyOf", "oneOf"}) {
        if (!schema.contains(keyword)) {
            continue;
        }
        // All variants are tried even after one matches, because oneOf needs the full count. If
        // two of three match, anyOf is content and oneOf reports "matches 2 of oneOf, not one".
        std::size_t matching = 0;
        std::string errors;
        for (const nlohmann::json& each : schema[keyword]) {
            const std::string error = Check(value, each, place, root, files);
            matching += error.empty() ? 1 : 0;
            errors += (errors.empty() ? "" : "; ") + error;
        }
        // Here every variant failed, so the joined text holds one reason for each of them, in
        // schema order.
        if (matching == 0) {
            return at + ": matches none of " + keyword + " (" + errors + ")";
        }
        if (matching > 1 && std::string(keyword) == "oneOf") {
            return at + ": matches " + std::to_string(matching) + " of oneOf, not one";
        }
    }
    // An empty result means the value did match, which is the violation here.
    if (schema.contains("not") && Check(value, schema["not"], place, root, files).empty()) {
        return at + ": expected not to match " + schema["not"].dump();
    }
    if (schema.contains("if")) {
        // The outcome of "if" only selects the branch; its own message is dropped. When the
        // selected branch is absent, nothing more is demanded.
        const bool holds = Check(value, schema["if"], place, root, files).empty();
        const char* branch = holds ? "then" : "else";
        if (schema.contains(branch)) {
            if (std::string error = Check(value, schema[branch], place, root, files); !error.empty()) {
                return error;
            }
        }
    }
    return "";
}

} // namespace

// For a schema already in memory. Its keywords are checked here since it does not pass through
// Files::Load, and `place` becomes the prefix of the reported positions.
std::string CheckSchema(const nlohmann::json& value, const nlohmann::json& schema, const std::string& place) {
    if (const std::string error = UnknownKeyword(schema, ""); !error.empty()) {
        return error;
    }
    // The folder stays empty, so only references within `schema` itself, such as "#/$defs/Name",
    // can be followed.
    Files files;
    return Check(value, schema, place, schema, files);
}

// For a schema on disk, whose references may name files in the same folder. `path` needs a folder
// part, as in "./a.schema.json", because Load refuses to read with an empty folder.
std::string CheckSchemaFile(const nlohmann::json& value, const std::string& path) {
    Files files{std::filesystem::path(path).parent_path(), {}};
    // The main schema is kept under its bare file name, so a $ref from another file back to that
    // name finds the document already loaded.
    const std::string name = std::filesystem::path(path).filename().string();
    try {
        const nlohmann::json& schema = files.Load(name);
        return Check(value, schema, "", schema, files);
    } catch (const std::exception& error) {
        return path + ": " + error.what();
    }
}

} // namespace ReportTests
