#!/usr/bin/env bash
# Refreshes the desktop's caches of MIME types, desktop entries and icons below a share folder, after the
# program's files there were installed or removed; each only where its tool is present. The icon cache is
# only refreshed where one exists: a new cache would hide icons that later installs add without refreshing it.
#   scripts/refresh-desktop-caches.sh <share folder>
set -euo pipefail
share="$1"
if command -v update-mime-database >/dev/null && [ -d "$share/mime" ]; then
  update-mime-database "$share/mime"
fi
if command -v update-desktop-database >/dev/null && [ -d "$share/applications" ]; then
  update-desktop-database -q "$share/applications"
fi
if command -v gtk-update-icon-cache >/dev/null && [ -f "$share/icons/hicolor/icon-theme.cache" ]; then
  gtk-update-icon-cache -q -t -f "$share/icons/hicolor"
fi
