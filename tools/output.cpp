// SPDX-License-Identifier: LGPL-2.1-or-later
#include "output.h"

#include <json-glib/json-glib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "errors.h"

// Collects what a command read, skipped or failed to read, and renders it as JSON or as plain
// text. Report stores each result once as a field holding both a Value and its text; document()
// arranges the Values into one tree, which to_json() writes through json-glib, while text() and
// diagnostics() use the texts. The kind of each field decides where it appears and, with the error
// and any failed lines, the exit status. The release functions named here come first because
// to_json() holds these json-glib types in optics::Owned.
OPTICS_OWNED_RELEASE(JsonBuilder, g_object_unref)
OPTICS_OWNED_RELEASE(JsonGenerator, g_object_unref)
OPTICS_OWNED_RELEASE(JsonNode, json_node_unref)

namespace opticsctl {

Value::Value() = default;
Value::Value(const Value &) = default;
// With noexcept, a growing std::vector moves whole subtrees; without it, the vector would copy
// them.
Value::Value(Value &&) noexcept = default;
Value &Value::operator=(const Value &) = default;
Value &Value::operator=(Value &&) noexcept = default;
Value::~Value() = default;

Value Value::of_number(double v) {
  // JSON has no NaN or infinity, so a non-finite number becomes null.
  if (!std::isfinite(v)) return null();
  Value out;
  out.type = Type::Number;
  out.number = v;
  return out;
}

Value Value::of_integer(gint64 v) {
  Value out;
  out.type = Type::Integer;
  out.integer = v;
  return out;
}

Value Value::of_boolean(bool v) {
  Value out;
  out.type = Type::Boolean;
  out.boolean = v;
  return out;
}

Value Value::of_string(std::string v) {
  Value out;
  out.type = Type::String;
  out.string = std::move(v);
  return out;
}

Value Value::object() {
  Value out;
  out.type = Type::Object;
  return out;
}

Value Value::array() {
  Value out;
  out.type = Type::Array;
  return out;
}

// e must not be null. Its strings are copied, so the Value doesn't depend on the GError
// afterwards.
Value Value::error(const GError *e) {
  Value out = object();
  out.set("domain", of_string(g_quark_to_string(e->domain)));
  out.set("code", of_integer(e->code));
  out.set("message", of_string(e->message));
  return out;
}

// Appends without looking for the key, so members keep the order of the calls and a repeated key
// is stored twice.
Value &Value::set(std::string key, Value v) {
  members.emplace_back(std::move(key), std::move(v));
  return *this;
}

Value &Value::push(Value v) {
  items.push_back(std::move(v));
  return *this;
}

// Returns the first match, or null when the key is absent or the Value isn't an object. The
// pointer leads into members, so a later set() can invalidate it.
const Value *Value::member(const std::string &key) const {
  for (const auto &m : members)
    if (m.first == key) return &m.second;
  return nullptr;
}

// For example, "lens.focus_position" becomes "lens focus position".
std::string label_of(const std::string &key) {
  std::string out = key;
  std::replace(out.begin(), out.end(), '_', ' ');
  std::replace(out.begin(), out.end(), '.', ' ');
  return out;
}

void Report::number(const std::string &key, double v) {
  value(key, Value::of_number(v), number_text(v));
}

void Report::integer(const std::string &key, gint64 v) {
  value(key, Value::of_integer(v), std::to_string(v));
}

// The text only changes the plain output, with null standing for yes or no; the JSON keeps a true
// boolean.
void Report::boolean(const std::string &key, bool v, const char *text) {
  value(key, Value::of_boolean(v), text != nullptr ? text : v ? "yes" : "no");
}

void Report::name(const std::string &key, const std::string &v) {
  value(key, Value::of_string(v), v);
}

// An empty label means that it is derived from the key.
void Report::value(const std::string &key, Value v, std::string text, std::string label) {
  if (label.empty()) label = label_of(key);
  fields_.push_back({key, std::move(label), std::move(v), std::move(text), Field::Kind::Value});
}

void Report::skip(const std::string &key, const GError *reason) {
  fields_.push_back(
      {key, label_of(key), Value::error(reason), reason->message, Field::Kind::Skipped});
}

// Both kinds land under "failed" in the JSON, but text() leaves timed-out fields out and
// diagnostics() gathers them in one message.
void Report::fail(const std::string &key, const GError *e) {
  const Field::Kind kind = is_timed_out(e) ? Field::Kind::TimedOut : Field::Kind::Failed;
  fields_.push_back({key, label_of(key), Value::error(e), e->message, kind});
}

void Report::line(std::string text, bool failed) {
  lines_.push_back(std::move(text));
  // Once set, the flag stays set, whatever lines follow.
  failed_lines_ = failed_lines_ || failed;
}

// Moves the fields alone: the unit, error, lines and unanswered names of other are not carried
// over.
void Report::take_fields(Report &&other) {
  for (Field &f : other.fields_) fields_.push_back(std::move(f));
}

// Skipped fields don't count as failures, so a report with nothing worse still exits with 0.
bool Report::partly_failed() const {
  return failed_lines_ || std::any_of(fields_.begin(), fields_.end(), [](const Field &f) {
           return f.kind == Field::Kind::Failed || f.kind == Field::Kind::TimedOut;
         });
}

int Report::exit_status() const {
  // An overall error outranks the fields: 2 for wrong usage, 1 for anything else.
  if (error_) return is_usage_error(error_.get()) ? 2 : 1;
  return partly_failed() ? 1 : 0;
}

// Plain values sit at the top level beside "unit", "skipped", "failed", "no_answer" and "error",
// so a field key must not reuse one of those names.
Value Report::document() const {
  Value doc = Value::object();
  if (unit) doc.set("unit", Value::of_integer(*unit));
  Value skipped = Value::object(), failed = Value::object();
  for (const Field &f : fields_) {
    Value &into = f.kind == Field::Kind::Value     ? doc
                  : f.kind == Field::Kind::Skipped ? skipped
                                                   : failed;
    into.set(f.key, f.value);
  }
  if (!skipped.members.empty()) doc.set("skipped", std::move(skipped));
  if (!failed.members.empty()) doc.set("failed", std::move(failed));
  // The names are reported only if some field actually timed out.
  if (!no_answer_.empty() && timed_out_labels() != "") {
    Value names = Value::array();
    for (const std::string &name : no_answer_) names.push(Value::of_string(name));
    doc.set("no_answer", std::move(names));
  }
  if (error_) doc.set("error", Value::error(error_.get()));
  return doc;
}

std::string Report::text() const {
  std::string out;
  // Lines replace the fields: a single line() call keeps every field out of the text, though not
  // out of document().
  if (!lines_.empty()) {
    for (const std::string &l : lines_) out += l + "\n";
    return out;
  }
  // The width is the longest shown label plus its colon. With "zoom" and "focus position" it is
  // 15, so "zoom:" is padded to 15 bytes and both texts start in the same column. Timed-out labels
  // are left out, as they would widen the column for rows that aren't printed.
  size_t width = 0;
  for (const Field &f : fields_)
    if (f.kind != Field::Kind::TimedOut) width = std::max(width, f.label.size() + 1);
  for (const Field &f : fields_) {
    if (f.kind == Field::Kind::TimedOut) continue;
    const char *how = f.kind == Field::Kind::Skipped  ? "skipped: "
                      : f.kind == Field::Kind::Failed ? "failed: "
                                                      : "";
    std::string label = f.label + ":";
    label.resize(width, ' ');
    out += label + " " + how + f.text + "\n";
  }
  return out;
}

std::string Report::diagnostics(const std::string &hint) const {
  std::string out;
  if (error_) {
    out += std::string("opticsctl: ") + error_->message + "\n";
    if (error_->domain == OPTICSCTL_USAGE_ERROR && !hint.empty()) out += hint + "\n";
  }
  // A non-empty list proves that a timed-out field exists, so the search below finds one before
  // its result is dereferenced. Only the first such field gives its message; the others add just
  // their labels.
  const std::string lost = timed_out_labels();
  if (!lost.empty()) {
    const Field &first = *std::find_if(fields_.begin(), fields_.end(), [](const Field &f) {
      return f.kind == Field::Kind::TimedOut;
    });
    out += "opticsctl: " + first.text;
    if (!no_answer_.empty()) out += ": no answer from " + daemons_in_words(no_answer_);
    out += "; not read: " + lost + "\n";
  }
  return out;
}

std::string Report::timed_out_labels() const {
  std::string out;
  for (const Field &f : fields_)
    if (f.kind == Field::Kind::TimedOut) out += (out.empty() ? "" : ", ") + f.label;
  return out;
}

namespace {

// Each call adds exactly one complete value, recursing into containers, so the builder is balanced
// again on return.
void build(JsonBuilder *b, const Value &v) {
  switch (v.type) {
    case Value::Type::Null:
      json_builder_add_null_value(b);
      break;
    case Value::Type::Number:
      json_builder_add_double_value(b, v.number);
      break;
    case Value::Type::Integer:
      json_builder_add_int_value(b, v.integer);
      break;
    case Value::Type::Boolean:
      json_builder_add_boolean_value(b, v.boolean);
      break;
    case Value::Type::String:
      json_builder_add_string_value(b, v.string.c_str());
      break;
    case Value::Type::Object:
      json_builder_begin_object(b);
      for (const auto &m : v.members) {
        // json-glib needs the name before the value, which the recursive call then attaches to it.
        json_builder_set_member_name(b, m.first.c_str());
        build(b, m.second);
      }
      json_builder_end_object(b);
      break;
    case Value::Type::Array:
      json_builder_begin_array(b);
      for (const Value &item : v.items) build(b, item);
      json_builder_end_array(b);
      break;
  }
}

bool in_number(char c) {
  // strchr also matches the terminating null, so '\0' has to be excluded first.
  return g_ascii_isdigit(c) || (c != '\0' && strchr("+-.eE", c) != nullptr);
}

// json-glib writes a double with 17 significant digits, which reads back
// exactly but shows 3.4 as 3.3999999999999999, and an integral one with ".0"
// appended, even after an exponent (1e+22.0). Every number outside the
// strings that is not an integer is read back and written again in its
// shortest form; integers and strings pass unchanged.
std::string shortest_numbers(const std::string &json) {
  std::string out;
  out.reserve(json.size());
  size_t i = 0;
  while (i < json.size()) {
    size_t end = i + 1;
    if (json[i] == '"') {
      while (end < json.size() && json[end] != '"') end += json[end] == '\\' ? 2 : 1;
      // Takes in the closing quote. The loop jumps two characters at a backslash, so an escaped
      // quote doesn't end the string, and the jump can pass the end of the text, hence the limit.
      end = std::min(end + 1, json.size());
      out.append(json, i, end - i);
    } else if (json[i] == '-' || g_ascii_isdigit(json[i])) {
      while (end < json.size() && in_number(json[end])) end++;
      const std::string token = json.substr(i, end - i);
      // A point or exponent marks a double: 42 is copied as it is, while 3.3999999999999999 is
      // parsed and rewritten as 3.4. For 1e+22.0 the parser stops before the second point and
      // reads 1e+22.
      out += token.find_first_of(".eE") == std::string::npos
                 ? token
                 : json_number(g_ascii_strtod(token.c_str(), nullptr));
    } else {
      out += json[i];
    }
    i = end;
  }
  return out;
}

}  // namespace

std::string to_json(const Value &v, bool pretty) {
  optics::Owned<JsonBuilder> builder(json_builder_new());
  build(builder.get(), v);
  // The builder hands over a reference to the finished tree, which Owned releases.
  optics::Owned<JsonNode> root(json_builder_get_root(builder.get()));
  optics::Owned<JsonGenerator> generator(json_generator_new());
  json_generator_set_pretty(generator.get(), pretty);
  // The indent has an effect only when pretty is set.
  json_generator_set_indent(generator.get(), 2);
  json_generator_set_root(generator.get(), root.get());
  optics::Owned<gchar> text(json_generator_to_data(generator.get(), nullptr));
  return shortest_numbers(text.get());
}

}  // namespace opticsctl
