// SPDX-License-Identifier: LGPL-2.1-or-later
// What a command found, as one model that prints both ways: lines of text
// for people, one JSON document for scripts.
#ifndef OPTICSCTL_OUTPUT_H
#define OPTICSCTL_OUTPUT_H

#include <glib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "glib_owners.h"
#include "numbers.h"

namespace opticsctl {

// A JSON value; an object keeps its members in the order they were set.
struct Value {
  enum class Type { Null, Number, Integer, Boolean, String, Object, Array };
  Type type = Type::Null;
  double number = 0;
  gint64 integer = 0;
  bool boolean = false;
  std::string string;
  std::vector<std::pair<std::string, Value>> members;
  std::vector<Value> items;

  // Declared, and defined in output.cpp: a pair of a member may need Value's
  // constructors while Value is still being defined, which clang refuses.
  Value();
  Value(const Value &);
  Value(Value &&) noexcept;
  Value &operator=(const Value &);
  Value &operator=(Value &&) noexcept;
  ~Value();

  static Value null() { return Value(); }
  static Value of_number(double v);  // not finite: null, as JSON has no such number
  static Value of_integer(gint64 v);
  static Value of_boolean(bool v);
  static Value of_string(std::string v);
  static Value object();
  static Value array();
  // {"domain", "code", "message"}: every error, wherever it stands.
  static Value error(const GError *e);

  Value &set(std::string key, Value v);
  Value &push(Value v);
  const Value *member(const std::string &key) const;
};

// One value of a command: a line of text, a member of the document.
struct Field {
  enum class Kind { Value, Skipped, Failed, TimedOut };
  std::string key;    // the document's key; a member of a group is "group.member"
  std::string label;  // the text's label
  Value value;        // Kind::Value: the value; otherwise the error object
  std::string text;   // the value as text, or the error's message
  Kind kind = Kind::Value;
};

// The outcome of one command.
class Report {
 public:
  // The unit the document is about; none for `units` and for a line whose unit is unreadable.
  std::optional<guint32> unit;

  void number(const std::string &key, double v);
  void integer(const std::string &key, gint64 v);
  void boolean(const std::string &key, bool v, const char *text = nullptr);
  void name(const std::string &key, const std::string &v);
  // A value of any shape with its text; the label is the key's words unless given.
  void value(const std::string &key, Value v, std::string text, std::string label = "");
  // Not read, for want of support: the reason in place of the value.
  void skip(const std::string &key, const GError *reason);
  // Not read: the error in place of the value (timed out, when the deadline
  // ended it); the exit status becomes 1.
  void fail(const std::string &key, const GError *e);
  // A text line that stands for the values (as `units` prints); a failed one
  // makes the exit status 1.
  void line(std::string text, bool failed = false);
  // The command failed: its error ends the document.
  void set_error(optics::Owned<GError> e) { error_ = std::move(e); }
  // The daemons that had not answered when the deadline passed (bus names):
  // the document lists them beside the values it cost, the text names them
  // once with those values.
  void set_no_answer(std::vector<std::string> names) { no_answer_ = std::move(names); }

  // Moves the fields of `other` into this report.
  void take_fields(Report &&other);

  const std::vector<Field> &fields() const { return fields_; }
  const GError *error() const { return error_.get(); }
  bool partly_failed() const;  // some value could not be read
  int exit_status() const;     // 0, 1, or 2 for a usage error or a refused argument

  // The document: {"unit", values..., "skipped", "failed", "error"}; "unit"
  // only when the document is about one.
  Value document() const;
  // What goes to stdout in text: one "label: value" line per field, or the
  // lines; a value not read says why in its place, and only there, but for
  // those the deadline cost, which the diagnostics name together.
  std::string text() const;
  // What goes to stderr in text: the command's error, and `hint` after a
  // usage error; the values the deadline cost, in one line.
  std::string diagnostics(const std::string &hint) const;

 private:
  std::vector<Field> fields_;
  std::vector<std::string> lines_;
  bool failed_lines_ = false;
  optics::Owned<GError> error_;
  std::vector<std::string> no_answer_;

  // The labels of the values the deadline cost, "zoom, zoom speed"; empty for none.
  std::string timed_out_labels() const;
};

// The document as JSON text through json-glib, indented when `pretty`, each
// double in the shortest form that reads back as the same double.
std::string to_json(const Value &v, bool pretty);

// The key's words: "zoom_speed" is "zoom speed", "daynight.state" "daynight state".
std::string label_of(const std::string &key);

}  // namespace opticsctl

#endif  // OPTICSCTL_OUTPUT_H
