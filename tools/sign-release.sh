#!/bin/bash
# SPDX-License-Identifier: MIT
# The release's signatures, made with keys the publisher holds outside the tree:
#   Authenticode on the Windows programs and installers, with osslsigncode, by one of
#     TARVEX_SIGN_PKCS12        a PKCS#12 file (.p12, .pfx) with the key and its certificates,
#                               its password in TARVEX_SIGN_PASSWORD_FILE (a file holding it) or
#                               TARVEX_SIGN_PASSWORD;
#     TARVEX_SIGN_PKCS11_MODULE a PKCS#11 token: the module (.so), with TARVEX_SIGN_PKCS11_KEY
#                               (the key's pkcs11: URI), TARVEX_SIGN_CERT (the certificate chain,
#                               PEM) and the PIN as the password above;
#     TARVEX_SIGN_TIMESTAMP_URL an RFC 3161 time-stamp server, so that the signature stays valid
#                               after the certificate expires (none: no time stamp);
#   an OpenPGP signature on SHA256SUMS, with gpg, by
#     TARVEX_RELEASE_KEY        the fingerprint of the signing key in the publisher's keyring
#                               (GNUPGHOME as gpg takes it).
# TARVEX_SIGN_SETTINGS may name a file (outside the tree) that sets these variables.
# Sourced by build-release.sh; on its own, for the tests and by hand:
#   sign-release.sh authenticode IN OUT   signs one program or installer
#   sign-release.sh checksums DIR         writes DIR/SHA256SUMS.asc
#   sign-release.sh public-key FILE       writes the release key's public half
set -euo pipefail
sign_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)

# Reads the settings file, and refuses a key or settings file inside the tree, where a commit
# or the source tarball would take it along.
signing_load_settings() {
    local path
    if [ -n "${TARVEX_SIGN_SETTINGS:-}" ]; then
        # shellcheck source=/dev/null
        . "$TARVEX_SIGN_SETTINGS"
    fi
    for path in "${TARVEX_SIGN_SETTINGS:-}" "${TARVEX_SIGN_PKCS12:-}" "${TARVEX_SIGN_PASSWORD_FILE:-}"; do
        [ -n "$path" ] || continue
        case "$(realpath -m "$path")/" in
            "$sign_root"/*)
                echo "REFUSED: $path lies inside the source tree; keep keys and passwords outside it" >&2
                return 1
                ;;
        esac
    done
}

# Checks that the keys given can be found, before a long build ends in a failed signature.
signing_check_keys() {
    if [ -n "${TARVEX_SIGN_PKCS12:-}" ] && [ ! -r "$TARVEX_SIGN_PKCS12" ]; then
        echo "REFUSED: the Authenticode key $TARVEX_SIGN_PKCS12 cannot be read" >&2
        return 1
    fi
    if signing_has_checksum_key && ! gpg --batch --list-secret-keys "$TARVEX_RELEASE_KEY" >/dev/null 2>&1; then
        echo "REFUSED: no secret key $TARVEX_RELEASE_KEY in gpg's keyring" >&2
        return 1
    fi
}

# Whether an Authenticode key is given.
signing_has_authenticode_key() {
    [ -n "${TARVEX_SIGN_PKCS12:-}" ] || [ -n "${TARVEX_SIGN_PKCS11_MODULE:-}" ]
}

# Whether an OpenPGP key is given for the checksum list.
signing_has_checksum_key() {
    [ -n "${TARVEX_RELEASE_KEY:-}" ]
}

# Signs IN (a .exe or .msi) into OUT with Authenticode, SHA-256, time-stamped if a server is
# given. The password goes to osslsigncode in a file, never on a command line others can read.
signing_authenticode() {
    local in=$1 out=$2 pass_file="" key=() stamp=() status=0
    if [ -n "${TARVEX_SIGN_PASSWORD_FILE:-}" ]; then
        pass_file=$TARVEX_SIGN_PASSWORD_FILE
    elif [ -n "${TARVEX_SIGN_PASSWORD:-}" ]; then
        pass_file=$(mktemp)
        printf '%s' "$TARVEX_SIGN_PASSWORD" >"$pass_file"
    fi
    if [ -n "${TARVEX_SIGN_PKCS12:-}" ]; then
        key=(-pkcs12 "$TARVEX_SIGN_PKCS12")
    else
        key=(-pkcs11module "$TARVEX_SIGN_PKCS11_MODULE" -key "${TARVEX_SIGN_PKCS11_KEY:?the token key\'s pkcs11: URI}"
            -certs "${TARVEX_SIGN_CERT:?the certificate chain of the token key}")
    fi
    [ -z "$pass_file" ] || key+=(-readpass "$pass_file")
    [ -z "${TARVEX_SIGN_TIMESTAMP_URL:-}" ] || stamp=(-ts "$TARVEX_SIGN_TIMESTAMP_URL")
    rm -f "$out"
    osslsigncode sign "${key[@]}" "${stamp[@]}" -h sha256 -n "Tarvex Updater" \
        -in "$in" -out "$out" >/dev/null || status=$?
    [ -z "${TARVEX_SIGN_PASSWORD:-}" ] || [ -n "${TARVEX_SIGN_PASSWORD_FILE:-}" ] || rm -f "$pass_file"
    [ "$status" -eq 0 ] || echo "FAILED: osslsigncode could not sign $in" >&2
    return "$status"
}

# Signs DIR/SHA256SUMS with the release key: DIR/SHA256SUMS.asc, a detached ASCII signature.
signing_checksums() {
    local dir=$1
    rm -f "$dir/SHA256SUMS.asc"
    gpg --batch --yes --local-user "$TARVEX_RELEASE_KEY!" --armor --detach-sign \
        --output "$dir/SHA256SUMS.asc" "$dir/SHA256SUMS"
}

# Writes the release key's public half, ASCII-armoured, to FILE.
signing_public_key() {
    gpg --batch --armor --export-options export-minimal --export "$TARVEX_RELEASE_KEY!" >"$1"
    [ -s "$1" ] || { echo "FAILED: no public key $TARVEX_RELEASE_KEY in the keyring" >&2; return 1; }
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    signing_load_settings
    case "${1:-}" in
        authenticode) [ $# -eq 3 ] && signing_has_authenticode_key && signing_authenticode "$2" "$3" ;;
        checksums) [ $# -eq 2 ] && signing_has_checksum_key && signing_checksums "$2" ;;
        public-key) [ $# -eq 2 ] && signing_has_checksum_key && signing_public_key "$2" ;;
        *) echo "usage: $0 authenticode IN OUT | checksums DIR | public-key FILE" >&2; exit 2 ;;
    esac
fi
