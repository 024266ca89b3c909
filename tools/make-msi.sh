#!/bin/bash
# SPDX-License-Identifier: MIT
# Makes the Windows installer of one word size with wixl (dist/windows/tarvex-updater.wxs) from
# the files the zip holds, so that two builds of one commit make it byte for byte alike:
#   - the cabinet inside dates each file by its own date: the commit's time, as in the zip;
#   - wixl dates the database's summary now: it runs at the commit's time (faketime,
#     SOURCE_DATE_EPOCH from tools/source-date-epoch.sh);
#   - wixl draws a new package code each time: it is set afterwards to one made from the
#     version, the word size and the files' bytes, so another content is another package;
#   - the product code is made from the version and the word size (a new version is a new
#     product, which the fixed upgrade code lets replace the old one); each component's code
#     from the word size and its name, so it stays one across versions.
# wixl writes no PATH entry: the Environment table and its two actions are added afterwards.
#   make-msi.sh MSI ARCH PACKAGE_VERSION MSI_VERSION FILE...
# ARCH is i686 or x86_64; MSI_VERSION is major.minor.build (dist/windows/CMakeLists.txt maps the
# program's version to it); the FILEs are tarvex-updater.exe, tarvex-updater-cli.exe,
# README.txt and LICENSE.txt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
msi=$(realpath -m "$1")
arch=$2
package_version=$3
msi_version=$4
shift 4
# The summary's platform is Windows Installer's own word: "Intel" for 32-bit packages; one that
# says "x86" is refused by msiexec (error 1633, platform not supported).
case "$arch" in
    i686) wixl_arch=x86 platform=Intel program_files=ProgramFilesFolder win64=no ;;
    x86_64) wixl_arch=x64 platform=x64 program_files=ProgramFiles64Folder win64=yes ;;
    *) echo "make-msi.sh: unknown word size $arch" >&2; exit 2 ;;
esac
# One upgrade code for every version and both word sizes: one copy of the program per machine.
upgrade_code=CF0F5E9E-68D7-456F-83E8-6F7D57AFEBB3
# The name space the derived codes are made in (UUID version 5).
namespace=B7ABBB9E-3437-4653-8768-0073DEC4B02A
# The version block's product name (res/windows/tarvex-updater.rc.in), and its maker.
product_name=$(sed -n 's/.*VALUE "ProductName", "\(.*\)".*/\1/p' "$root/res/windows/tarvex-updater.rc.in")
publisher=Brenlo
[ -n "$product_name" ] || { echo "make-msi.sh: no ProductName in the version block" >&2; exit 1; }
epoch=$("$root/tools/source-date-epoch.sh")

stage=$(mktemp -d "${msi%/*}/.msi-stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
# The cabinet dates each file as the file is dated: the commit's time, as in the zip.
for f in "$@"; do
    cp "$f" "$stage/"
    TZ=UTC touch -d "@$epoch" "$stage/${f##*/}"
done
code() { python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.UUID(sys.argv[1]), sys.argv[2])).upper())' "$namespace" "$1"; }
content=$(cd "$stage" && LC_ALL=C ls | xargs sha256sum | sha256sum | cut -c1-64)

# wixl takes the files from the folder it runs in: no build path goes into the package.
at_commit_time() { TZ=UTC faketime -f "$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')" "$@"; }
(cd "$stage" && at_commit_time wixl -a "$wixl_arch" \
    -D ProductCode="$(code "product $arch $package_version")" \
    -D ProductName="$product_name" -D ProductVersion="$msi_version" \
    -D PackageVersion="$package_version" -D Publisher="$publisher" \
    -D UpgradeCode="$upgrade_code" \
    -D ProgramFiles="$program_files" -D Win64="$win64" \
    -D WindowGuid="$(code "component $arch Window")" \
    -D CommandLineGuid="$(code "component $arch CommandLine")" \
    -D DocumentsGuid="$(code "component $arch Documents")" \
    -D PathEntryGuid="$(code "component $arch PathEntry")" \
    -o out.msi "$root/dist/windows/tarvex-updater.wxs")

# The command line's folder at the end of the system PATH while the feature is installed:
# "=-*" sets it on install, removes it on uninstall, in the machine's environment.
queries=(
    "CREATE TABLE \`Environment\` (\`Environment\` CHAR(72) NOT NULL, \`Name\` CHAR(255) NOT NULL, \`Value\` CHAR(255), \`Component_\` CHAR(72) NOT NULL PRIMARY KEY \`Environment\`)"
    "INSERT INTO \`Environment\` (\`Environment\`, \`Name\`, \`Value\`, \`Component_\`) VALUES ('PathEntry', '=-*PATH', '[~];[INSTALLDIR]', 'PathEntry')"
    "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('RemoveEnvironmentStrings', 3300)"
    "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('WriteEnvironmentStrings', 5200)"
)
# msibuild takes one query per run.
for query in "${queries[@]}"; do
    at_commit_time msibuild "$stage/out.msi" -q "$query"
done
# A release of the same program version that carries another firmware release has the same
# installer version, and replaces the installed copy too: the upgrade's range takes in its own
# version (VersionMaxInclusive, 0x200), which wixl's MajorUpgrade does not write.
msiinfo export "$stage/out.msi" Upgrade >"$stage/Upgrade.idt"
grep -q $'\t1\t\tWIX_UPGRADE_DETECTED' "$stage/Upgrade.idt" ||
    { echo "make-msi.sh: the installer has no upgrade row to widen" >&2; exit 1; }
sed -i $'s/\t1\t\tWIX_UPGRADE_DETECTED/\t513\t\tWIX_UPGRADE_DETECTED/' "$stage/Upgrade.idt"
at_commit_time msibuild "$stage/out.msi" -i "$stage/Upgrade.idt"
at_commit_time msibuild "$stage/out.msi" -s "$product_name $package_version" "$publisher" "$platform;1033" \
    "{$(code "package $arch $package_version $content")}"
mv "$stage/out.msi" "$msi"
