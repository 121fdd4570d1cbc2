#include "ping_answer.h"

#include "base/utf.h"
#include "net/json_read.h"

namespace tv::status {
namespace {

// Components nest as deep as a server likes; their text is read down to
// this depth, so that a hostile answer cannot exhaust the stack.
constexpr int kDeepestComponent = 32;

// Drops the game's formatting codes: "§" and the character after it.
void appendWithoutCodes(std::string_view text, std::string& out) {
  constexpr std::string_view kSection = "\u00a7";
  for (size_t i = 0; i < text.size();) {
    if (text.substr(i, kSection.size()) == kSection) {
      i += kSection.size();
      // The code is one character, of one UTF-8 lead byte and its followers.
      if (i < text.size()) ++i;
      while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) ++i;
      continue;
    }
    out.push_back(text[i++]);
  }
}

// A component is a text, a list of components, or an object with its own
// "text" and its children in "extra"; the rest of an object (colours,
// styles, events) carries no text.
void appendPlainText(const Json& component, int depth, std::string& out) {
  if (depth > kDeepestComponent) return;
  if (component.is_string()) {
    appendWithoutCodes(component.get_ref<const std::string&>(), out);
  } else if (component.is_array()) {
    for (const Json& part : component) appendPlainText(part, depth + 1, out);
  } else if (component.is_object()) {
    if (const Json* text = jsonMember(component, "text"); text && text->is_string()) {
      appendWithoutCodes(text->get_ref<const std::string&>(), out);
    }
    if (const Json* extra = jsonMember(component, "extra")) appendPlainText(*extra, depth + 1, out);
  }
}

}  // namespace

Result<ServerStatus> readPingAnswer(std::string_view json) {
  // A byte that is not UTF-8 (a description in cp1251, say) becomes U+FFFD,
  // as in the launcher's own reading of the record written from it.
  const Json answer = TRY(parseJSON(utf16ToUtf8(utf8ToUtf16(json))));
  if (!answer.is_object()) {
    return Error("неверный JSON: ожидается объект, а пришло: " + jsonTypeName(answer));
  }
  ServerStatus status;
  status.Online = true;
  TRY(JsonFields(answer)
          .object("players",
                  [&](const Json& players) {
                    return JsonFields(players)
                        .read("online", status.Players)
                        .read("max", status.Max)
                        .status();
                  })
          .object("version",
                  [&](const Json& version) {
                    return JsonFields(version).read("name", status.Version).status();
                  })
          .status());
  if (const Json* description = jsonMember(answer, "description")) {
    appendPlainText(*description, 0, status.MOTD);
  }
  return status;
}

}  // namespace tv::status
