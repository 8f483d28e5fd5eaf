#!/usr/bin/env bash
# Removes what scripts/install.sh laid down below a prefix, as the list the install keeps there names it,
# and refreshes the desktop's caches:
#   scripts/uninstall.sh [prefix]   default /usr/local
# Only the listed files go, and the program's own folder once empty; folders shared with other programs
# (bin/, share/applications/, the icon theme) stay.
set -euo pipefail
prefix="${1:-/usr/local}"
own="share/sonavire-sound-librarian"
manifest="$prefix/$own/install-manifest.txt"
if [ ! -f "$manifest" ]; then
  echo "Nothing to remove: $manifest does not exist." >&2
  exit 1
fi

while IFS= read -r path; do
  case "$path" in
    "" | /* | ../* | */../* | *"/.." | "..") echo "Skipping $path: not below the prefix." >&2 ;;
    *) rm -f -- "$prefix/$path" ;;
  esac
done <"$manifest"
if [ -d "$prefix/$own" ]; then
  find "$prefix/$own" -depth -type d -empty -delete
fi

bash "$(dirname "$0")/refresh-desktop-caches.sh" "$prefix/share"
echo "Removed the sonavire Sound Librarian from $prefix."
