// Lenient reading of JSON into records: a key matches a field whose key
// differs only in letter case, unknown keys are ignored, a missing key (or a
// null) leaves its field, and a value of the wrong JSON type fails the read
// with a message naming the key. Used for the site's records and the pack's
// state file.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tv {

using Json = nlohmann::json;

// One JSON value; "неверный JSON: <reason>" when the text is not one.
Result<Json> parseJSON(std::string_view bytes);

// The member of an object for key: the exact key first, else the first whose
// key equals it without regard to ASCII letter case. Null when missing or
// when value is no object.
const Json* jsonMember(const Json& value, std::string_view key);

// "строка", "число", "объект"...: the JSON type of a value, for messages.
std::string jsonTypeName(const Json& value);

// Reads the fields of one JSON object; the first failure is kept and the
// later reads do nothing:
//   JsonFields f(json);
//   f.read("online", out.Online).read("players", out.Players);
//   return f.status();
// A null value reads as an empty object; any other non-object fails.
class JsonFields {
 public:
  explicit JsonFields(const Json& value);

  JsonFields& read(std::string_view key, std::string& out);
  JsonFields& read(std::string_view key, bool& out);
  JsonFields& read(std::string_view key, int& out);
  JsonFields& read(std::string_view key, int64_t& out);
  JsonFields& read(std::string_view key, double& out);
  // Hands a present object (or array) member to read; its failure is kept.
  JsonFields& object(std::string_view key, const std::function<Status(const Json&)>& read);
  JsonFields& array(std::string_view key, const std::function<Status(const Json&)>& read);

  Status status() const;

 private:
  // The member for key when reading goes on and it is neither missing nor null.
  const Json* present(std::string_view key) const;
  void wrongType(std::string_view key, const Json& value, const char* wanted);

  const Json* object_ = nullptr;
  Status status_;  // the first failure
};

}  // namespace tv
