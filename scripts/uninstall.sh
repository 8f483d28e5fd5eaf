#!/usr/bin/env bash
# Removes what scripts/install.sh laid down below a prefix, as the list the install keeps there names it,
# and refreshes the desktop's caches:
#   scripts/uninstall.sh [prefix]   default /usr/local
# The listed files go, then the listed folders the install made, once nothing is left in them but the caches
# the desktop's tools made of what was there. Folders that were there before stay.
set -euo pipefail

prefix="${1:-/usr/local}"
manifest="$prefix/share/sonavire-sound-librarian/install-manifest.txt"
if [ ! -f "$manifest" ]; then
  echo "Nothing to remove: $manifest does not exist." >&2
  exit 1
fi

files=()
folders=()
while IFS= read -r path; do
  case "$path" in
    "" | /* | ../* | */../* | */.. | ..) echo "Skipping $path: not below the prefix." >&2 ;;
    */) folders+=("${path%/}") ;;
    *) files+=("$path") ;;
  esac
done <"$manifest"

for path in "${files[@]}"; do
  rm -f -- "$prefix/$path"
done
bash "$(dirname "$0")/refresh-desktop-caches.sh" "$prefix/share"

# Deepest first, so that a folder's own folders have gone before it is looked at.
mapfile -t folders < <(printf '%s\n' "${folders[@]}" | awk '{ print gsub("/", "/"), $0 }' | sort -rn | cut -d' ' -f2-)
for path in "${folders[@]}"; do
  folder="$prefix/$path"
  [ -n "$path" ] && [ -d "$folder" ] || continue
  case "$path" in
    # The MIME database below share/mime is made from its packages alone.
    share/mime) [ -n "$(ls -A "$folder/packages" 2>/dev/null)" ] || rm -rf -- "$folder" ;;
    share/applications) [ "$(ls -A "$folder")" != mimeinfo.cache ] || rm -f -- "$folder/mimeinfo.cache" ;;
  esac
  rmdir --ignore-fail-on-non-empty -- "$folder" 2>/dev/null || true
done
echo "Removed the sonavire Sound Librarian from $prefix."
