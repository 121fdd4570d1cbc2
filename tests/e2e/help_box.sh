#!/usr/bin/env bash
# Started from a shortcut or by a double-click, the launcher has no console
# and no standard handles: --help and an option error show a message box
# with the same text a console shows, and the exit status tells them apart.
source "$(dirname "$0")/e2e.sh"
fresh_work

help=$(wine "$E2E_HELPER" message-box 30 "$(winpath "$LAUNCHER")" --help | tr -d "\r") ||
  fail "no message box for --help"
case "$help" in
  "Использование: torvelund-launcher.exe [параметры]"*"--dir"*exit=0) ;;
  *) fail "the --help box reads: $help" ;;
esac

wrong=$(wine "$E2E_HELPER" message-box 30 "$(winpath "$LAUNCHER")" --frobnicate | tr -d "\r") ||
  fail "no message box for an unknown option"
case "$wrong" in
  "Ошибка: неизвестный параметр: «--frobnicate»"*"Использование: "*exit=2) ;;
  *) fail "the option error's box reads: $wrong" ;;
esac
echo "help box: ok"
