#!/usr/bin/env bash
# Checks that the C++ sources are formatted as .clang-format says, with the
# clang-format that scripts/setup.sh installs. Prints the first differences
# and exits 1 when a file differs.
#
# Usage: scripts/check_format.sh [base]   (with a commit: only the files changed since it)
# To format: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."

command -v clang-format >/dev/null || { echo "check_format: clang-format is not installed" >&2; exit 77; }

if (($#)); then
  mapfile -t files < <(git diff --name-only --diff-filter=d "$1" -- '*.cpp' '*.h')
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find batchpack bench btmpack frontend hvos2dll platform shell tests \
                         -name '*.cpp' -o -name '*.h')
fi
((${#files[@]})) || { echo "check_format: no files"; exit 0; }

if ! clang-format --dry-run -Werror "${files[@]}" 2>/tmp/check_format.$$; then
  head -40 /tmp/check_format.$$
  echo "check_format: $(grep -c 'error:' /tmp/check_format.$$) places differ from .clang-format" \
       "(clang-format -i the files above)"
  rm -f /tmp/check_format.$$
  exit 1
fi
rm -f /tmp/check_format.$$
echo "check_format: ${#files[@]} files formatted"
