#!/bin/bash
# SPDX-License-Identifier: MIT
# Authenticode on the release's Windows files, with a throwaway certificate authority and
# code-signing certificate made here with openssl, signed by tools/sign-release.sh as the
# release script signs (a PKCS#12 file, its password in a file). For both word sizes' programs
# and installers: osslsigncode verifies each against that authority and not against another;
# one changed byte fails the check; and each program with its signature removed is byte for
# byte the program the build made. The signed programs stay in SCRATCH_DIR/<arch>/ for the
# Wine check of the signed window.
# usage: sign-test.sh WINDOWS_OUTPUT_DIR SCRATCH_DIR
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$1
scratch=$2
fail() { echo "FAILED: $*"; status=1; }
status=0
for tool in osslsigncode openssl; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed; skipped"; exit 77; }
done
msis=("$out"/tarvex-updater-*-win32.msi "$out"/tarvex-updater-*-win64.msi)
for f in "$out/i686/tarvex-updater.exe" "$out/x86_64/tarvex-updater.exe" "${msis[@]}"; do
    [ -f "$f" ] || { echo "$f is not built (tools/build-windows.sh makes it); skipped"; exit 77; }
done
rm -rf "$scratch"
mkdir -p "$scratch"
# Keys live outside the tree (the signer refuses any inside it), for this test only.
keys=$(mktemp -d)
trap 'rm -rf "$keys"' EXIT

# The throwaway authority, a code-signing certificate it issued, and a second authority that
# issued nothing here.
cat >"$keys/openssl.cnf" <<'EOF'
[req]
distinguished_name = dn
[dn]
[authority]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[signer]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
EOF
make_keys() {
    set -e
    cd "$keys"
    for ca in ca other-ca; do
        openssl req -x509 -newkey rsa:2048 -nodes -keyout "$ca.key" -out "$ca.pem" -days 2 \
            -subj "/CN=Throwaway $ca" -config openssl.cnf -extensions authority
    done
    openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr \
        -subj "/CN=Throwaway code signer" -config openssl.cnf
    openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
        -out signer.pem -extfile openssl.cnf -extensions signer
    printf 'throwaway password' >password
    openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -out signer.p12 \
        -passout file:password
}
(make_keys) >"$keys/openssl.log" 2>&1 || { cat "$keys/openssl.log"; echo "FAILED: no throwaway keys"; exit 1; }
export TARVEX_SIGN_PKCS12=$keys/signer.p12 TARVEX_SIGN_PASSWORD_FILE=$keys/password
unset TARVEX_SIGN_PKCS11_MODULE TARVEX_SIGN_TIMESTAMP_URL TARVEX_SIGN_SETTINGS TARVEX_SIGN_PASSWORD

verifies() { osslsigncode verify -CAfile "$2" -in "$1" >"$1.verify.log" 2>&1; }
# One byte changed inside what the signature covers: in a program's code, in an installer's
# cabinet.
tamper() {
    python3 - "$1" "$2" <<'EOF'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
offset = data.find(b"MSCF") + 200 if sys.argv[1].endswith(".msi") else 0x1000 + 7
data[offset] ^= 0x01
open(sys.argv[2], "wb").write(data)
EOF
}

check() {
    local unsigned=$1 signed=$2
    local name=${signed#"$scratch"/}
    "$root/tools/sign-release.sh" authenticode "$unsigned" "$signed" || { fail "$name: not signed"; return; }
    verifies "$signed" "$keys/ca.pem" || fail "$name: does not verify: $(cat "$signed.verify.log")"
    if verifies "$signed" "$keys/other-ca.pem"; then fail "$name: verifies against an authority that did not issue its certificate"; fi
    tamper "$signed" "$signed.tampered"
    if verifies "$signed.tampered" "$keys/ca.pem"; then fail "$name: verifies with a byte changed"; fi
    osslsigncode remove-signature -in "$signed" -out "$signed.removed" >/dev/null ||
        fail "$name: its signature cannot be removed"
    case "$unsigned" in
        *.exe) cmp "$unsigned" "$signed.removed" || fail "$name without its signature is not the program built" ;;
    esac
    echo "$name: signed, verifies, fails with a changed byte"
}
# A key inside the tree, where a commit or the source tarball could take it along, is refused.
cp "$keys/signer.p12" "$scratch/in-tree.p12"
if TARVEX_SIGN_PKCS12=$scratch/in-tree.p12 "$root/tools/sign-release.sh" authenticode \
    "$out/x86_64/tarvex-updater.exe" "$scratch/in-tree.exe" 2>"$scratch/in-tree.log" ||
    [ -e "$scratch/in-tree.exe" ] || ! grep -q "^REFUSED: .*inside the source tree" "$scratch/in-tree.log"; then
    fail "a key inside the tree was used, or refused without saying why"
fi
rm -f "$scratch/in-tree.p12"

for arch in i686 x86_64; do
    mkdir -p "$scratch/$arch"
    for program in tarvex-updater tarvex-updater-cli; do
        check "$out/$arch/$program.exe" "$scratch/$arch/$program.exe"
    done
done
for msi in "${msis[@]}"; do
    check "$msi" "$scratch/${msi##*/}"
done
[ "$status" -eq 0 ] && echo "every program and installer: signed, checked against the authority"
exit "$status"
