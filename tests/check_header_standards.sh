#!/usr/bin/env bash
# The public header is included by hosts written in C and in C++ of any age:
# it must compile, warning-free and pedantic, as C99, C11 and C17 and as C++98
# through C++20, with the compilers this build uses.
# Usage: check_header_standards.sh C-COMPILER C++-COMPILER INCLUDE-FOLDER
set -euo pipefail
c_compiler=$1 cxx_compiler=$2 include=$3
failed=0
check() {
  local compiler=$1 language=$2 standard=$3 main=$4
  if ! printf '#include "quarnel.h"\n%s\n' "$main" |
    "$compiler" -std="$standard" -Wall -Wextra -pedantic -Werror -fsyntax-only -I"$include" -x "$language" -; then
    echo "quarnel.h does not compile as $standard" >&2
    failed=1
  fi
}
for standard in c99 c11 c17; do check "$c_compiler" c "$standard" 'int main(void) { return 0; }'; done
for standard in c++98 c++03 c++11 c++17 c++20; do check "$cxx_compiler" c++ "$standard" 'int main() { return 0; }'; done
exit "$failed"
