#!/usr/bin/env bash
# The layers of src/, lowest first. A file may include files of its own layer and of the layers
# below; an include of a higher layer fails this check unless scripts/layer-exceptions.txt names
# it (file, included file, why). Feature models may include one another, and so may feature
# screens; the README's Layout says what each folder holds.
#   0 localization           the catalogues, the interface language and calendar
#   1 platform               small layers any Qt program could use
#   2 core, database         this product's shared rules, the server client, the book's schema
#   3 ui, services           the widget kit; the shared providers and the device's settings
#   4 feature models         ledger, ledger/local, sync, authentication, businesses, administration,
#                            onboarding, settings, security
#   5 accounts, books        the sign-in, business and administration providers over those models;
#                            the books' orchestration above ledger and sync (offline repository,
#                            ledger and sync providers, corrections, the move to a server)
#   6 features on the books  invoicing, dashboard, reports, accounting, backup
#   7 feature screens        <feature>/screens
#   8 app, tools, runner     the composition root, developer tools, the desktop program
# Usage: scripts/check-layers.sh [--list]   (--list prints every upward include, exceptions too)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
list=0
[ "${1:-}" = "--list" ] && list=1
scratch="$(mktemp)"
trap 'rm -f "$scratch"' EXIT
{
  # One grep over every file's includes (a process or two per file took 40 CPU seconds); an include
  # counts when it names a file of src/ or, from the root, of tools/.
  find src tools -type f \( -name '*.h' -o -name '*.cpp' \) | sort > "$scratch"
  # shellcheck disable=SC2046
  grep -H -o '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' $(cat "$scratch") |
    awk -v files="$scratch" '
      BEGIN { while ((getline p < files) > 0) exists[p] = 1 }
      {
        f = $0; sub(/:.*/, "", f)
        inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
        if (!(("src/" inc) in exists) && !(inc in exists)) next
        sub(/^src\//, "", f)
        print f " " inc
      }'
} | awk -v list="$list" -v exceptions="scripts/layer-exceptions.txt" '
function rank(p,   top, second) {
  n = split(p, parts, "/"); top = parts[1]; second = (n > 2 ? parts[2] : "")
  if (p ~ /(^|\/)screens\//) {
    if (top == "app") return 8
    return 7
  }
  if (top == "localization") return 0
  if (top == "platform") return 1
  if (top == "core" || top == "database") return 2
  if (top == "ui" || top == "services") return 3
  if (top == "accounts" || top == "books") return 5
  if (top ~ /^(invoicing|dashboard|reports|accounting|backup)$/) return 6
  if (top == "app" || top == "tools") return 8
  if (top == "runner") return (second == "portable" ? 1 : 8)
  return 4
}
BEGIN {
  while ((getline line < exceptions) > 0) {
    if (line ~ /^[[:space:]]*(#|$)/) continue
    split(line, f, " "); allowed[f[1] " " f[2]] = 1; known[f[1] " " f[2]] = 0
  }
}
{
  from = $1; to = $2
  if (rank(to) <= rank(from)) next
  key = from " " to
  if (key in allowed) { known[key] = 1; if (list) print "allowed: " from " -> " to; next }
  print "upward: " from " (" rank(from) ") -> " to " (" rank(to) ")"; bad++
}
END {
  for (k in known) if (!known[k]) { print "stale exception (no such include): " k; bad++ }
  if (bad) { print bad " include(s) against the layers (scripts/check-layers.sh)"; exit 1 }
  print "layers: every include goes down or sideways, " length(allowed) " named exception(s)"
}'
