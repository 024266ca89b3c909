#!/bin/bash
# SPDX-License-Identifier: MIT
# The signed checksum list: a throwaway OpenPGP key made here signs a release folder's SHA256SUMS
# through tools/sign-release.sh, as the release script does, and a user with nothing but the
# published public key checks it as the README shows (gpgv, which every Debian system has): the
# signature verifies; a changed SHA256SUMS, or a signature by another key, does not.
#   checksums-signature-check.sh SCRATCH_DIR
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$1
status=0
fail() { echo "FAILED: $*"; status=1; }
for tool in gpg gpgv; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed; skipped"; exit 77; }
done
rm -rf "$scratch"
mkdir -p "$scratch/signer" "$scratch/other" "$scratch/user" "$scratch/release"
chmod 700 "$scratch/signer" "$scratch/other" "$scratch/user"
# The agents gpg starts for these keyrings end with the test.
stop_agents() { for home in signer other user; do GNUPGHOME=$scratch/$home gpgconf --kill all 2>/dev/null; done; }
trap stop_agents EXIT
new_key() {
    GNUPGHOME=$1 gpg --batch --quiet --passphrase '' --quick-gen-key "$2" ed25519 sign 1d 2>/dev/null &&
        GNUPGHOME=$1 gpg --batch --with-colons --list-secret-keys | awk -F: '/^fpr/ { print $10; exit }'
}
key=$(new_key "$scratch/signer" "Throwaway release key") || { echo "FAILED: no throwaway key"; exit 1; }
other=$(new_key "$scratch/other" "Someone else") || { echo "FAILED: no second key"; exit 1; }

release=$scratch/release
echo "a package" >"$release/tarvex-updater_0.1_amd64.deb"
echo "a download" >"$release/tarvex-updater-0.1-win64.zip"
(cd "$release" && sha256sum -- * >SHA256SUMS)
export TARVEX_RELEASE_KEY=$key
unset TARVEX_SIGN_SETTINGS
GNUPGHOME=$scratch/signer "$root/tools/sign-release.sh" checksums "$release" || fail "SHA256SUMS was not signed"
GNUPGHOME=$scratch/signer "$root/tools/sign-release.sh" public-key "$release/release-key.asc" ||
    fail "the public key was not written"

# The user's side, in a keyring of its own: the key's fingerprint is the one published, and
# gpgv checks the list against that key alone.
user() { (cd "$release" && GNUPGHOME=$scratch/user "$@"); }
shown=$(user gpg --batch --with-colons --show-keys release-key.asc | awk -F: '/^fpr/ { print $10; exit }')
[ "$shown" = "$key" ] || fail "the published key shows fingerprint '$shown', not $key"
user gpg --batch --quiet --dearmor --output release-key.gpg release-key.asc || fail "the key cannot be read"
verify() { user gpgv --keyring ./release-key.gpg SHA256SUMS.asc SHA256SUMS >"$scratch/gpgv.log" 2>&1; }
verify || fail "the signature does not verify: $(cat "$scratch/gpgv.log")"
user sha256sum -c --quiet SHA256SUMS || fail "the files do not match SHA256SUMS"

cp "$release/SHA256SUMS" "$scratch/SHA256SUMS.signed"
echo "$(printf '%064d' 0)  tarvex-updater-0.1-win32.zip" >>"$release/SHA256SUMS"
if verify; then fail "a changed SHA256SUMS verifies"; fi
cp "$scratch/SHA256SUMS.signed" "$release/SHA256SUMS"
TARVEX_RELEASE_KEY=$other GNUPGHOME=$scratch/other "$root/tools/sign-release.sh" checksums "$release"
if verify; then fail "a signature by another key verifies"; fi
[ "$status" -eq 0 ] && echo "SHA256SUMS: signed, verifies with the published key, a change fails"
exit "$status"
