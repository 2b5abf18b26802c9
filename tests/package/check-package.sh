#!/bin/sh
# check-package.sh BUILD_DIR VERSION: builds the Debian package of the build into a temporary folder and checks it.
set -eu
build=$1
version=$2
command -v dpkg-deb >/dev/null 2>&1 || { echo "dpkg-deb missing: skipped"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
arch=$(dpkg --print-architecture)
deb="$out/qotarn_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "no package $deb"; ls "$out"; exit 1; }

failed=0
fail() { echo "FAIL: $*"; failed=1; }

dpkg-deb -c "$deb" | awk '{ p = $6; for (i = 7; i <= NF; i++) p = p " " $i; print p }' >"$out/files"
for path in \
    ./usr/lib/qotarn/qotarn ./usr/lib/qotarn/qotarn-tool ./usr/lib/qotarn/JC ./usr/lib/qotarn/qotarn-viewer \
    "./usr/bin/qotarn -> ../lib/qotarn/qotarn" "./usr/bin/qotarn-tool -> ../lib/qotarn/qotarn-tool" \
    ./usr/share/applications/qotarn.desktop ./usr/share/metainfo/qotarn.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/qotarn.svg ./usr/share/icons/hicolor/48x48/apps/qotarn.png \
    ./usr/share/icons/hicolor/256x256/apps/qotarn.png \
    ./usr/share/man/man1/qotarn.1.gz ./usr/share/man/man1/qotarn-tool.1.gz \
    ./usr/share/doc/qotarn/copyright ./usr/share/doc/qotarn/changelog.gz \
    ./usr/share/qotarn/factory/SYSTEM/templates/sys.key.stampo ./usr/share/qotarn/factory/folders.lst; do
    grep -qxF "$path" "$out/files" || fail "missing $path"
done
if grep -Ev '^\./(usr/(bin|lib/qotarn|share/(applications|metainfo|icons|man|doc/qotarn|qotarn))(/|$)|$)' \
    "$out/files" | grep -Ev '^\./(usr/((lib|share|share/doc)/)?)?$' >"$out/stray"; then
    fail "files outside the package's folders:"; cat "$out/stray"
fi

[ "$(dpkg-deb -f "$deb" Package)" = qotarn ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in *libqt6widgets6*) ;; *) fail "Depends lacks libqt6widgets6: $depends" ;; esac
# A registry on a server is copied with the server's pg_dump.
[ "$(dpkg-deb -f "$deb" Recommends)" = postgresql-client ] || fail "Recommends lacks postgresql-client"

dpkg-deb -x "$deb" "$out/root"
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$out/root/usr/share/applications/qotarn.desktop" || fail "desktop entry"
else
    echo "desktop-file-validate missing: desktop entry not validated"
fi
grep -qx 'Exec=qotarn' "$out/root/usr/share/applications/qotarn.desktop" || fail "desktop entry Exec"
zcat "$out/root/usr/share/man/man1/qotarn-tool.1.gz" | grep -q '^\.TH QOTARN-TOOL 1' || fail "manual page header"
zcat "$out/root/usr/share/man/man1/qotarn-tool.1.gz" | grep -q 'make a new program folder from the factory tree' ||
    fail "manual page without the tool's help"
[ "$failed" -eq 0 ] && echo "package $deb: ok"
exit "$failed"
