# SPDX-License-Identifier: MIT
# Sourced by the test command and the test scripts: the folder outside the clone where what is
# the same from run to run is kept between runs (compiled objects, the guest's kernel, the Wine
# trees and prefixes the guest runs). Each entry lives under a key made of everything it
# depends on, so an entry whose inputs changed is never found, and is made anew. Clear the
# whole of it with: rm -rf "${XDG_CACHE_HOME:-$HOME/.cache}/tarvex-updater"
#   test_cache_dir NAME            prints the folder for one kind of entry, made if missing
#   test_cache_key WORD|FILE...    prints a short key over the words and the files' contents
test_cache_dir() {
    cache_folder="${TARVEX_TEST_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarvex-updater}/$1"
    mkdir -p "$cache_folder" && echo "$cache_folder"
}
test_cache_key() {
    for cache_part in "$@"; do
        if [ -f "$cache_part" ]; then sha256sum <"$cache_part"; else echo "$cache_part"; fi
    done | sha256sum | cut -c1-16
}
