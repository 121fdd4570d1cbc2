// torvelund-e2e-shot-check: checks pixels of the launcher's --shot picture.
// A native program of the native build, run by the end-to-end scripts.
//
//   torvelund-e2e-shot-check <file.png> <check>...
//
// Checks:
//   size=<w>x<h>            the picture's size
//   px=<x>,<y>,#RRGGBB      that pixel has exactly this colour
//   notpx=<x>,<y>,#RRGGBB   that pixel has another colour
//   sky=<x>,<y>             the sky shows there: a night blue, not the flat
//                           background #0D1A2B
//   redface=<x>,<y>         an enabled play button face (coral accent) there
//   anynear=<l>,<t>,<r>,<b>,#RRGGBB
//                           some pixel of the rectangle is within 40 of the colour
// Prints every failed check; the exit status is 1 when any failed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {

struct Colour {
  int r = 0, g = 0, b = 0;
  bool operator==(const Colour&) const = default;
};

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  Colour at(int x, int y) const {
    const unsigned char* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
    return {p[0], p[1], p[2]};
  }
  bool holds(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
};

Colour parseColour(const std::string& text) {
  const unsigned long v = std::strtoul(text.c_str() + (text[0] == '#' ? 1 : 0), nullptr, 16);
  return {static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
          static_cast<int>(v & 255)};
}

std::vector<std::string> splitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1) {
    parts.push_back(text.substr(start, comma - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::string shown(Colour c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

int distance(Colour a, Colour b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// An empty text when the check holds, else why not.
std::string check(const Picture& picture, const std::string& text) {
  const size_t equals = text.find('=');
  if (equals == std::string::npos) return "not a check";
  const std::string name = text.substr(0, equals);
  const std::string arg = text.substr(equals + 1);
  if (name == "size") {
    const std::string size = std::to_string(picture.w) + "x" + std::to_string(picture.h);
    return size == arg ? "" : "the picture is " + size;
  }
  const std::vector<std::string> parts = splitCommas(arg);
  if (name == "anynear" && parts.size() == 5) {
    const int l = std::atoi(parts[0].c_str()), t = std::atoi(parts[1].c_str());
    const int r = std::atoi(parts[2].c_str()), b = std::atoi(parts[3].c_str());
    const Colour want = parseColour(parts[4]);
    for (int y = t; y < b; ++y) {
      for (int x = l; x < r; ++x) {
        if (picture.holds(x, y) && distance(picture.at(x, y), want) <= 40) return "";
      }
    }
    return "no such pixel";
  }
  if (parts.size() < 2) return "bad arguments";
  const int x = std::atoi(parts[0].c_str()), y = std::atoi(parts[1].c_str());
  if (!picture.holds(x, y)) return "outside the picture";
  const Colour got = picture.at(x, y);
  bool holds;
  if (name == "px" && parts.size() == 3)
    holds = got == parseColour(parts[2]);
  else if (name == "notpx" && parts.size() == 3)
    holds = !(got == parseColour(parts[2]));
  else if (name == "sky")
    holds = !(got == Colour{0x0D, 0x1A, 0x2B}) && got.b > got.r && got.b >= got.g;
  else if (name == "redface")
    holds = got.r > 0xB0 && got.r > got.g + 40 && got.r > got.b + 40;
  else
    return "unknown check";
  return holds ? "" : "got " + shown(got);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: torvelund-e2e-shot-check <file.png> <check>...\n");
    return 2;
  }
  Picture picture;
  int channels = 0;
  unsigned char* pixels = stbi_load(argv[1], &picture.w, &picture.h, &channels, 4);
  if (!pixels) {
    std::fprintf(stderr, "shot-check: %s is not a readable PNG\n", argv[1]);
    return 1;
  }
  picture.rgba.assign(pixels, pixels + static_cast<size_t>(picture.w) * picture.h * 4);
  stbi_image_free(pixels);

  int failed = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string why = check(picture, argv[i]);
    if (!why.empty()) {
      std::fprintf(stderr, "shot-check: %s: %s\n", argv[i], why.c_str());
      ++failed;
    }
  }
  return failed ? 1 : 0;
}
