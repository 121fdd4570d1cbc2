#include "net/url.h"

#include <optional>

#include "base/text.h"

namespace tv {
namespace {

// A reference split into its five components (RFC 3986 section 3); an
// absent component differs from an empty one ("http://h" has no query,
// "http://h?" an empty one).
struct Reference {
  std::optional<std::string> scheme;
  std::optional<std::string> authority;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}

bool isUnreserved(char c) {
  return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(char c) {
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
      return true;
    default:
      return false;
  }
}
// What may stand in a path segment as it is (pchar without escapes).
bool isPathChar(char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@'; }

// Every "%" must start an escape of two hex digits, and no control character
// may appear anywhere.
bool wellFormed(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return false;
    if (c == '%') {
      if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
      i += 2;
    }
  }
  return true;
}

// The host may hold reg-name, IP literal and escape characters; a blank or
// other character outside them makes the address unusable.
bool validHost(std::string_view host) {
  for (char c : host) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || isUnreserved(c) || isSubDelim(c) || c == '%' || c == '[' || c == ']' ||
        c == ':') {
      continue;
    }
    return false;
  }
  return true;
}

// The port after the host: digits only, or nothing.
bool validPort(std::string_view authority) {
  size_t at = authority.rfind('@');
  std::string_view hostPort = at == std::string_view::npos ? authority : authority.substr(at + 1);
  size_t close = hostPort.rfind(']');
  size_t colon = hostPort.rfind(':');
  if (colon == std::string_view::npos || (close != std::string_view::npos && colon < close)) {
    return validHost(hostPort);
  }
  for (char c : hostPort.substr(colon + 1)) {
    if (!isDigit(c)) return false;
  }
  return validHost(hostPort.substr(0, colon));
}

std::optional<Reference> parse(std::string_view text) {
  if (!wellFormed(text)) return std::nullopt;
  Reference ref;
  std::string_view rest = text;
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    ref.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  // A scheme is letters, digits, "+", "-", "." up to the first ":", starting
  // with a letter; any other character first means there is none.
  for (size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (isAlpha(c) || (i > 0 && (isDigit(c) || c == '+' || c == '-' || c == '.'))) continue;
    if (c == ':') {
      if (i == 0) return std::nullopt;  // ":x" names no scheme
      ref.scheme = lowerASCII(rest.substr(0, i));
      rest = rest.substr(i + 1);
    }
    break;
  }
  if (size_t q = rest.find('?'); q != std::string_view::npos) {
    ref.query = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  if (startsWith(rest, "//")) {
    rest = rest.substr(2);
    size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    if (!validPort(authority)) return std::nullopt;
    ref.authority = std::string(authority);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  } else if (!ref.scheme) {
    // In a relative path a colon in the first segment would read as a scheme.
    std::string_view first = rest.substr(0, rest.find('/'));
    if (first.find(':') != std::string_view::npos) return std::nullopt;
  }
  ref.path = std::string(rest);
  return ref;
}

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view input) {
  std::string output;
  while (!input.empty()) {
    if (startsWith(input, "../")) {
      input.remove_prefix(3);
    } else if (startsWith(input, "./") || startsWith(input, "/./")) {
      input.remove_prefix(2);  // "./x" becomes "x", "/./x" becomes "/x"
    } else if (input == "/.") {
      input = "/";
    } else if (startsWith(input, "/../") || input == "/..") {
      input = input.size() == 3 ? std::string_view("/") : input.substr(3);
      size_t last = output.rfind('/');
      output.erase(last == std::string::npos ? 0 : last);
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      size_t next = input.find('/', 1);
      if (next == std::string_view::npos) next = input.size();
      output.append(input.substr(0, next));
      input.remove_prefix(next);
    }
  }
  return output;
}

// RFC 3986 section 5.2.3.
std::string merge(const Reference& base, std::string_view refPath) {
  if (base.authority && base.path.empty()) return "/" + std::string(refPath);
  size_t slash = base.path.rfind('/');
  if (slash == std::string::npos) return std::string(refPath);
  return base.path.substr(0, slash + 1) + std::string(refPath);
}

// RFC 3986 section 5.2.2.
Reference resolve(const Reference& base, const Reference& ref) {
  Reference target;
  if (ref.scheme) {
    target = ref;
    target.path = removeDotSegments(ref.path);
    return target;
  }
  if (ref.authority) {
    target.authority = ref.authority;
    target.path = removeDotSegments(ref.path);
    target.query = ref.query;
  } else {
    if (ref.path.empty()) {
      target.path = base.path;
      target.query = ref.query ? ref.query : base.query;
    } else {
      target.path = removeDotSegments(startsWith(ref.path, "/") ? ref.path : merge(base, ref.path));
      target.query = ref.query;
    }
    target.authority = base.authority;
  }
  target.scheme = base.scheme;
  target.fragment = ref.fragment;
  return target;
}

// Escapes what may not stand in a component as it is; escapes already in the
// text stay as written (they are well formed, parse() made sure).
template <class Allowed>
std::string escape(std::string_view text, Allowed allowed) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '%' || allowed(c)) {
      out += c;
    } else {
      auto u = static_cast<unsigned char>(c);
      out += '%';
      out += kDigits[u >> 4];
      out += kDigits[u & 0xf];
    }
  }
  return out;
}

std::string toText(const Reference& ref) {
  std::string out;
  if (ref.scheme) out += *ref.scheme + ":";
  if (ref.authority) {
    out += "//";
    out += escape(*ref.authority, [](char c) {
      return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '[' || c == ']';
    });
  } else if (startsWith(ref.path, "//")) {
    // Without an authority a path may not start with "//" (section 5.2.4's note).
    out += "/.";
  }
  out += escape(ref.path, [](char c) { return isPathChar(c) || c == '/'; });
  auto queryChar = [](char c) { return isPathChar(c) || c == '/' || c == '?'; };
  if (ref.query) out += "?" + escape(*ref.query, queryChar);
  if (ref.fragment) out += "#" + escape(*ref.fragment, queryChar);
  return out;
}

std::string unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string resolveURL(std::string_view base, std::string_view ref) {
  auto parsedBase = parse(base);
  if (!parsedBase) return std::string(ref);
  auto parsedRef = parse(ref);
  if (!parsedRef) return std::string(ref);
  return toText(resolve(*parsedBase, *parsedRef));
}

std::string urlHostPath(std::string_view url) {
  auto parsed = parse(url);
  if (!parsed) return std::string(url);
  std::string host;
  if (parsed->authority) {
    std::string_view authority = *parsed->authority;
    size_t at = authority.rfind('@');
    host = std::string(at == std::string_view::npos ? authority : authority.substr(at + 1));
  }
  return host + unescape(parsed->path);
}

std::string urlHostPort(std::string_view url) {
  auto parsed = parse(url);
  if (!parsed || !parsed->scheme || !parsed->authority) return "";
  std::string_view authority = *parsed->authority;
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  return lowerASCII(authority);
}

}  // namespace tv
