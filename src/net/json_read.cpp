/*
 * Turns JSON text into a parsed tree and copies fields out of it into the caller's variables, with
 * failures reported as Russian messages. Reads on one reader chain, because each returns the
 * reader itself, and the outcome is asked for once at the end through status(). The first failure
 * stays in the shared status, and reads after it do nothing, so variables filled before it keep
 * their new values. An absent or null field is no failure: its variable stays as the caller set
 * it, which is how defaults work.
 */
#include "net/json_read.h"

#include <limits>
#include <optional>

#include "base/text.h"

namespace tv {
namespace {

// nlohmann's texts start with "[json.exception.parse_error.101] "; the
// player needs only the reason.
std::string withoutExceptionTag(const char* what) {
  std::string_view text(what);
  if (startsWith(text, "[json.exception.")) {
    auto end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

// Gives nothing for a value that is no integer or does not fit Int. A fraction is never rounded:
// 1.0 is stored as a float and is refused too.
template <class Int>
std::optional<Int> asInteger(const Json& value) {
  // Asked first because nlohmann's is_number_integer() is also true for unsigned values, and
  // reading one above the int64_t maximum as int64_t would change it. For int, 3000000000 is
  // compared here with 2147483647 and refused.
  if (value.is_number_unsigned()) {
    auto v = value.get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<Int>::max())) return std::nullopt;
    return static_cast<Int>(v);
  }
  if (value.is_number_integer()) {
    auto v = value.get<int64_t>();
    if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max()) {
      return std::nullopt;
    }
    return static_cast<Int>(v);
  }
  return std::nullopt;
}

}  // namespace

// The parser throws on malformed or empty text; the exception ends here and becomes an Error.
Result<Json> parseJSON(std::string_view bytes) {
  try {
    return Json::parse(bytes.begin(), bytes.end());
  } catch (const std::exception& e) {
    return Error("неверный JSON: " + withoutExceptionTag(e.what()));
  }
}

// The pointer leads into value, so it lasts only while value lives unchanged. A member holding
// null is still found.
const Json* jsonMember(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto exact = value.find(std::string(key));
  if (exact != value.end()) return &*exact;
  // Only without an exact match does letter case stop mattering; among several such keys the first
  // in iteration order wins.
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (equalFoldASCII(it.key(), key)) return &*it;
  }
  return nullptr;
}

std::string jsonTypeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "объект";
    case Json::value_t::array:
      return "массив";
    case Json::value_t::string:
      return "строка";
    case Json::value_t::boolean:
      return "логическое значение";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "целое число";
    case Json::value_t::number_float:
      return "дробное число";
    case Json::value_t::binary:
      return "двоичные данные";
    case Json::value_t::discarded:
      return "ничего";
  }
  return "?";
}

// Keeps a pointer, not a copy, so value must outlive the reader. Null counts as an object without
// fields.
JsonFields::JsonFields(const Json& value) {
  if (value.is_object()) {
    object_ = &value;
  } else if (!value.is_null()) {
    status_ = Error("неверный JSON: ожидается объект, а пришло: " + jsonTypeName(value));
  }
}

// The gate each read passes through: nullptr after a failure is what keeps the first error from
// being overwritten. With {"id": null, "ID": 5}, "id" counts as absent, since the exact match is
// taken before its null is seen.
const Json* JsonFields::present(std::string_view key) const {
  if (!status_ || !object_) return nullptr;
  const Json* member = jsonMember(*object_, key);
  if (!member || member->is_null()) return nullptr;
  return member;
}

void JsonFields::wrongType(std::string_view key, const Json& value, const char* wanted) {
  status_ = Error("неверный JSON: поле " + quote(key) + ": ожидается " + wanted +
                  ", а пришло: " + jsonTypeName(value));
}

JsonFields& JsonFields::read(std::string_view key, std::string& out) {
  if (const Json* v = present(key)) {
    if (v->is_string()) {
      out = v->get<std::string>();
    } else {
      wrongType(key, *v, "строка");
    }
  }
  return *this;
}

JsonFields& JsonFields::read(std::string_view key, bool& out) {
  if (const Json* v = present(key)) {
    if (v->is_boolean()) {
      out = v->get<bool>();
    } else {
      wrongType(key, *v, "логическое значение");
    }
  }
  return *this;
}

JsonFields& JsonFields::read(std::string_view key, int& out) {
  if (const Json* v = present(key)) {
    if (auto n = asInteger<int>(*v)) {
      out = *n;
    } else if (v->is_number_integer() || v->is_number_unsigned()) {
      status_ = Error("неверный JSON: число в поле " + quote(key) + " слишком велико");
    } else {
      wrongType(key, *v, "целое число");
    }
  }
  return *this;
}

JsonFields& JsonFields::read(std::string_view key, int64_t& out) {
  if (const Json* v = present(key)) {
    if (auto n = asInteger<int64_t>(*v)) {
      out = *n;
    } else if (v->is_number_unsigned()) {
      status_ = Error("неверный JSON: число в поле " + quote(key) + " слишком велико");
    } else {
      wrongType(key, *v, "целое число");
    }
  }
  return *this;
}

JsonFields& JsonFields::read(std::string_view key, double& out) {
  if (const Json* v = present(key)) {
    // Integers are accepted too, so 2 reads as 2.0; beyond 2^53 they may lose precision.
    if (v->is_number()) {
      out = v->get<double>();
    } else {
      wrongType(key, *v, "число");
    }
  }
  return *this;
}

JsonFields& JsonFields::object(std::string_view key,
                               const std::function<Status(const Json&)>& read) {
  if (const Json* v = present(key)) {
    if (!v->is_object()) {
      wrongType(key, *v, "объект");
    } else {
      // The callback's result becomes this reader's status, so a nested failure also stops the
      // outer reads that follow.
      status_ = read(*v);
    }
  }
  return *this;
}

JsonFields& JsonFields::array(std::string_view key,
                              const std::function<Status(const Json&)>& read) {
  if (const Json* v = present(key)) {
    if (!v->is_array()) {
      wrongType(key, *v, "массив");
    } else {
      status_ = read(*v);
    }
  }
  return *this;
}

Status JsonFields::status() const { return status_; }

}  // namespace tv
