#!/bin/sh
# make FOLDER: FOLDER/pipe/hero_1.bmp, a named pipe, and
# FOLDER/device/hero_1.bmp, a symbolic link to /dev/null, which a program
# under Wine cannot make; the test's runs put their inputs beside them.
# remove FOLDER: removes them.
set -eu
folder=$2
rm -rf "$folder"
if [ "$1" = make ]; then
  mkdir -p "$folder/pipe" "$folder/device"
  mkfifo "$folder/pipe/hero_1.bmp"
  ln -s /dev/null "$folder/device/hero_1.bmp"
fi
