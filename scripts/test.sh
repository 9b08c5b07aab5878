#!/usr/bin/env bash
# Builds and runs every test: the headless-core and formatting checks, a normal
# build with its tests, its Debian package installed into a scratch folder
# (the README's experiment with the installed runner in its default home, an
# offscreen export, the manual page, lintian) and clang-tidy on the core, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then 60 s of fuzzing of the
# loaders with clang's libFuzzer (skipped when clang is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --paquet
jobs=$(nproc)

echo "== headless core: no Qt header under src/core"
if grep -rnE '#include *[<"]Q' src/core; then
  echo "src/core includes Qt headers" >&2
  exit 1
fi

echo "== formatting (clang-format)"
git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h' |
  xargs clang-format --dry-run -Werror

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIRON_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs"

echo "== package: installed into a scratch folder, the README's experiment in the default home"
rm -f build/taviron_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/taviron_*.deb)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$deb" "$scratch/root"
mkdir -p "$scratch/user"
installed() {
  env -u TAVIRON_HOME -u XDG_DATA_HOME HOME="$scratch/user" PATH="$scratch/root/usr/bin:$PATH" "$@"
}
installed taviron-cli --version
# The lines of the README's experiment, as a user would paste them.
# The first indented block after "A whole experiment from the shell".
awk '/^A whole experiment from the shell/ { found = 1; next }
     found && /^    / { print substr($0, 5); block = 1; next }
     found && block { exit }' README.md >"$scratch/experiment.sh"
grep -q '^taviron-cli ' "$scratch/experiment.sh" || { echo "README: no experiment found" >&2; exit 1; }
installed bash -euo pipefail "$scratch/experiment.sh" >"$scratch/experiment.out"
tail -3 "$scratch/experiment.out"
grep -q "identiques" "$scratch/experiment.out" || { echo "the README's replay gave other figures" >&2; exit 1; }
test -f "$scratch/user/.local/share/taviron/data/simul.db" ||
  { echo "the installed runner did not work in ~/.local/share/taviron" >&2; exit 1; }
if [ -x "$scratch/root/usr/bin/taviron" ]; then
  installed env QT_QPA_PLATFORM=offscreen taviron --exporter clients "$scratch/clients.png" 2>"$scratch/export.err"
  if [ -s "$scratch/export.err" ]; then
    echo "the offscreen export printed on standard error:" >&2
    cat "$scratch/export.err" >&2
    exit 1
  fi
  echo "export: $(stat -c %s "$scratch/clients.png") octets"
fi
MANWIDTH=80 man -l "$scratch/root/usr/share/man/man1/taviron-cli.1.gz" >"$scratch/man.txt"
head -4 "$scratch/man.txt"
lintian --fail-on error "$deb"

echo "== clang-tidy on the core (.clang-tidy)"
git ls-files 'src/core/*.cpp' |
  xargs -P "$jobs" -n 4 clang-tidy -p build --quiet --extra-arg=-Wno-unknown-warning-option

echo "== build with sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVIRON_SANITIZE=ON -DTAVIRON_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
echo "== tests with sanitizers"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== fuzz the loaders of saved tables and scenario files (60 s)"
if command -v clang++ >/dev/null; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DTAVIRON_FUZZ=ON -DTAVIRON_GUI=OFF -DTAVIRON_BENCH=OFF >/dev/null
  cmake --build build-fuzz -j "$jobs" --target taviron_load_fuzz
  # New inputs go to a work folder; fuzz/corpus keeps the checked-in seeds.
  rm -rf build-fuzz/corpus && mkdir -p build-fuzz/corpus
  build-fuzz/fuzz/taviron_load_fuzz -max_total_time=60 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/ build-fuzz/corpus fuzz/corpus 2>build-fuzz/fuzz.log ||
    { tail -40 build-fuzz/fuzz.log >&2; exit 1; }
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' build-fuzz/fuzz.log
else
  echo "clang++ missing: fuzzing skipped"
fi
