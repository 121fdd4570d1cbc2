#!/bin/sh
# Stands in for prismlauncher.exe: appends one line per start to starts.txt
# beside itself, the working folder first, then the arguments, tab-separated.
here=$(dirname "$0")
line=$(pwd)
for arg in "$@"; do line="$line	$arg"; done
printf '%s\n' "$line" >> "$here/starts.txt"
