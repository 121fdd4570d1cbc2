// Letter case folding for comparing paths the way Windows file names compare:
// Mods/A.jar and mods/a.jar, or Моды/Ф.jar and моды/ф.jar, name one file.
#pragma once

#include <string>
#include <string_view>

namespace tv {

// Lower case for ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters;
// every other character, and bytes that are not UTF-8, stay as they are.
std::string foldCase(std::string_view text);

}  // namespace tv
