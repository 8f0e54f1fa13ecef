#!/bin/sh
# mount FOLDER: mounts a tmpfs of each size that the tests under Wine fill at
# FOLDER/<size>, where the system lets this user mount one; a size it cannot
# mount is left out, and its tests say so. unmount FOLDER: undoes that.
set -u
folder=$2
for size in 64k 1m 2m; do
  disk=$folder/$size
  case $1 in
    mount)
      mkdir -p "$disk"
      mountpoint -q "$disk" && umount "$disk"
      mount -t tmpfs -o "size=$size" tmpfs "$disk" || rmdir "$disk"
      ;;
    unmount)
      if mountpoint -q "$disk"; then umount "$disk" || exit 1; fi
      rm -rf "$disk"
      ;;
  esac
done
exit 0
