#!/bin/sh
# SPDX-License-Identifier: MIT
# Writes the README for the people who install a package or unpack a download: the template's
# lines as they are, except that a line
#   .man PAGE SECTION...
# becomes those sections of the manual page PAGE (EXIT_STATUS for "EXIT STATUS"), formatted as
# plain text by groff. Where the
# README and the manual pages say the same thing, they say it from one source, in one wording.
#   make-readme.sh TEMPLATE MAN_DIR VERSION OUTPUT [crlf]
# VERSION replaces @VERSION@; crlf gives Windows line ends, so Notepad shows the text as written.
set -eu
template=$1
man_dir=$2
version=$3
output=$4
line_ends=${5:-lf}

# The sections named, with the page's .TH line that the man macros need; rendered without
# hyphenation, unjustified, 76 columns wide, as one page; the running head and foot go.
sections() {
    page=$man_dir/$1
    shift
    [ -f "$page" ] || { echo "make-readme.sh: no manual page $page" >&2; exit 1; }
    awk -v wanted=" $* " '
        /^\.TH / { print; print ".ad l"; print ".nh"; next }
        /^\.SH / { name = $0; sub(/^\.SH +/, "", name); gsub(/"/, "", name); gsub(/ /, "_", name)
                   keep = index(wanted, " " name " ") > 0 }
        keep' "$page" |
        LC_ALL=C groff -man -Tascii -rcR=1 -rLL=76n -P-cbou 2>/dev/null |
        awk '{ line[NR] = $0 } NF { if (!head) head = NR; foot = NR }
             END { for (i = head + 1; i < foot; i++) if (line[i] != "") { from = i; break }
                   for (i = foot - 1; i > head; i--) if (line[i] != "") { to = i; break }
                   for (i = from; i <= to; i++) print line[i] }'
}

tmp=$output.tmp
while IFS= read -r line; do
    case "$line" in
        ".man "*)
            # shellcheck disable=SC2086 # the page and the section names are words
            set -- ${line#.man }
            sections "$@"
            ;;
        *) printf '%s\n' "$line" | sed "s/@VERSION@/$version/g" ;;
    esac
done <"$template" >"$tmp"
if [ "$line_ends" = crlf ]; then
    sed 's/$/\r/' "$tmp" >"$output"
    rm -f "$tmp"
else
    mv "$tmp" "$output"
fi
