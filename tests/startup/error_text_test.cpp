/*
 * Checks how an error handed up by lower layers turns into the two texts a player sees, a line and
 * a hint. A table pairs errors, some wrapped with the name of a step and some carrying just a
 * kind, with the expected texts, and one loop passes them through errorShown under the same
 * heading. Where a reason or kind is known, addresses and bracketed numbers must not reach the
 * line.
 */
#include <gtest/gtest.h>

#include <array>

#include "app/error_text.h"

namespace tv {
namespace {

// The screen's words for an error as the layers below hand it over: the
// step is the message's first part unless that is a raw request or file
// operation; without a reason the whole message stands.
TEST(ErrorText, WhatFailedThenThePlainReason) {
  struct Case {
    Error error;
    bool namesStep;
    std::string line;
    std::string hint;
  };
  // Counting from 0, case 0 keeps its step "Prism Launcher" while the request text and 12007 give
  // way to plain words. Case 5 passes false for namesStep, so both wrapped texts drop out. Cases 3
  // and 6 have a kind and no because call, and the kind alone picks the words.
  const auto cases = std::to_array<Case>({
      {Error("запрос https://x.test/p.zip: имя сервера не найдено (12007)")
           .because(Reason::NameNotFound)
           .wrap("Prism Launcher"),
       true, "Ошибка: Prism Launcher: имя сайта не найдено", "Проверьте подключение к интернету."},
      {Error("запрос https://x.test/pack.toml: (12029)").because(Reason::ConnectionRefused), true,
       "Ошибка: сайт не принимает подключения", ""},
      {Error("x.test/pack/a.jar: ответ 503").because(Reason::SiteError, 503).wrap("a.jar"), true,
       "Ошибка: a.jar: сайт ответил ошибкой 503", ""},
      {Error("write C:\\Игры\\a.jar.part: Недостаточно места на диске. (112)", ErrorKind::DiskFull),
       true, "Ошибка: на диске не хватает места", "Освободите место на диске."},
      {Error("не удалось заменить mods/a.jar: файл занят другой программой (игра запущена?)",
             ErrorKind::FileBusy),
       true, "Ошибка: не удалось заменить mods/a.jar: файл занят другой программой",
       "Закройте игру или программу, которая держит файл."},
      {Error("файл повреждён при скачивании (хеш не совпал)")
           .because(Reason::Damaged)
           .wrap("a.jar")
           .wrap("не удалось получить сборку"),
       false, "Ошибка: файл пришёл повреждённым", ""},
      {Error("запрос https://x.test/: deadline", ErrorKind::DeadlineExceeded), true,
       "Ошибка: нет связи с сайтом", "Проверьте подключение к интернету."},
      {Error("запрос https://x.test/: bad certificate (12175)")
           .because(Reason::SecureConnection)
           .wrap("не удалось получить сборку"),
       false, "Ошибка: не удалось установить защищённое соединение",
       "Проверьте дату и время на ПК или антивирус."},
      {Error("подпись pack.toml неверна"), true, "Ошибка: подпись pack.toml неверна", ""},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    const ErrorShown shown = errorShown("Ошибка", cases[i].error, cases[i].namesStep);
    EXPECT_EQ(shown.line, cases[i].line) << "case " << i;
    EXPECT_EQ(shown.hint, cases[i].hint) << "case " << i;
  }
}

}  // namespace
}  // namespace tv
